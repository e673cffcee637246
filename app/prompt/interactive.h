// prompt/: the interactive prompt and its history of whole commands.
// The interactive prompt: a banner, line editing and a history of whole commands kept between
// runs (GNU readline), commands run as each one is complete, QUIT, EXIT or Ctrl-D to leave.
#pragma once

namespace velk {

// What the program is, its version, where help is and how to leave; shown before the prompt.
void printBanner();
// `listingOnTerminal`: the listing is written to the terminal, so messages are not repeated
// on the error stream.
void runInteractive(bool listingOnTerminal);

}  // namespace velk
