// Helpers of the LOGLINEAR command tests: host commands through the command processor, and a
// command context around routines called one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lltest {

// Runs host commands (data, dictionary, split files) through the command processor.
void runHost(const std::string& text);
// Runs body inside a command whose text is `text` (its first word the command word), with the
// listing recorded; returns the lines printed.
std::vector<std::string> inCommand(const std::string& text, const std::function<void()>& body);
// Runs a whole command through the command processor; returns the lines printed.
std::vector<std::string> runCommand(const std::string& text);
// Message numbers, contexts and severities of the last inCommand or runCommand.
struct Message {
  int32_t number = 0, context = 0, severity = 0;
};
const std::vector<Message>& lastMessages();
std::vector<int32_t> lastNumbers();
// Internal notes (misused services, leaks) of the last run.
const std::vector<std::string>& lastNotes();

}  // namespace lltest
