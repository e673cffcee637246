// String lists, item data and list boxes. A list on screen exists twice, as its box and as
// the live string list; the services that take a dialog and a control change both together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dlg/records.h"

namespace host::dlg {

// Item data of a variable item: DlgFreeVarElement/DlgCopyVarElement routines, no nodes.
VarList* newVariableData(int32_t key);
// Releases the nodes (through their payload routines) and the record.
void DlgFreeVarElement(VarList* data);
// A new record with the same fields and each node copied through its payload copy routine;
// null (and nothing kept) when a block is refused.
VarList* DlgCopyVarElement(const VarList* data);
// Appends a node to the data's chain.
void DlgAddExtension(VarList* data, VlNode* node);
// The first node of that kind, or null.
VlNode* DlgFindExtension(const VarList* data, int16_t kind);
// Releases item data through its own free routine (null ignored).
void releaseData(VarList* data);
// Copies item data through its own copy routine (null gives null).
VarList* copyData(const VarList* data);

// Toolkit string lists (the toolkit's _SLIST_ calls).
StringList* newStringList();
void SlistAdd(StringList& list, std::string text, VarList* data, int32_t word = 0);
// Sorted insertion: byte order, after equal texts.
int32_t SlistAddSorted(StringList& list, std::string text, VarList* data);

// Dialog-manager list services.
Element* DlgListElementAt(StringList& list, int32_t position);
int32_t DlgListFind(const StringList& list, std::string_view text);  // -1 when absent
bool DlgListLacksName(const StringList& list, std::string_view name);
void DlgListInsertFirst(StringList& list, std::string text, VarList* data);
void DlgListDeleteAt(StringList& list, int32_t position);  // with data
StringList* DlgCopyList(const StringList& list);            // with copies of the data
void DlgDisposeList(StringList* list, bool withData);
std::vector<std::string> DlgListText(const StringList& list);

// List boxes (the toolkit's _WIN_LIST_ calls). Add returns false when the box is full.
bool WinListAdd(ListBox& box, int32_t position, std::string text);  // position -1: at the end
void WinListDelete(ListBox& box, int32_t position);
int32_t WinListCountAll(const ListBox& box);
int32_t WinListCountSel(const ListBox& box);
std::vector<int32_t> WinListGetSel(const ListBox& box);
void WinListClear(ListBox& box);

}  // namespace host::dlg
