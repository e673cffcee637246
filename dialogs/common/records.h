// The typed records the dialogs attach to list items (order items and model terms) and the
// control lookup every dialog routine uses.
#pragma once

#include <cstdint>

#include "host/dialog.h"

namespace velkdlg {

using host::dlg::VlNode;

// Payload of an order item: how many terms of one order the target list holds.
struct MoreData {
  int16_t order = 0;   // 1..5
  int32_t count = 0;
};

// Payload of a term item. Variable count 0 marks a repeated-measures target term, whose keys
// are {first key, second key, i, j}.
struct TermInfo {
  int16_t variables = 0;
  int32_t mark = 0;        // 0 none; 1 an existing term / selected at the last regroup; 2 to be removed
  int32_t* keys = nullptr; // one key per variable (four for a target term)
};

// The control record's index, or negative after error box 1068 naming the control.
int32_t ControlIndex(int32_t dialog, int32_t id);
// A node with these payload routines, or null after the out-of-memory box.
VlNode* NewVlNode(host::dlg::PayloadFreeFn payloadFree, host::dlg::PayloadCopyFn payloadCopy, int16_t kind);

void* CopyMoreData(const void* payload);
void FreeMoreData(void* payload);
// A term payload with `keyCount` keys (zeroed), or null after the out-of-memory box.
TermInfo* NewTermInfo(int16_t variables, int32_t keyCount);
void* CopyTermInfo(const void* payload);
void FreeTermInfo(void* payload);

}  // namespace velkdlg
