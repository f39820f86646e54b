/*
 * Default typed visits: each hands its pointer to the pure visitObject, so a visitor that
 * overrides only visitObject still receives every box and container, and it overrides a typed
 * visit only to treat that type apart.
 */
#include "core/DataVisitor.h"

#include "core/LegacyArray.h"
#include "core/LegacyBoxes.h"
#include "core/LegacyDictionary.h"
#include "core/LegacyString.h"

namespace tessera {

void DataVisitor::visit(const __Bool* p) { visitObject(p); }
void DataVisitor::visit(const __Integer* p) { visitObject(p); }
void DataVisitor::visit(const __Float* p) { visitObject(p); }
void DataVisitor::visit(const __Double* p) { visitObject(p); }
void DataVisitor::visit(const __String* p) { visitObject(p); }
void DataVisitor::visit(const __Array* p) { visitObject(p); }
void DataVisitor::visit(const __Dictionary* p) { visitObject(p); }

} // namespace tessera
