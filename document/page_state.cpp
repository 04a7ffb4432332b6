// The bound DocumentState.
#include "document/document_state.h"

namespace {
DocumentState gStandalone;
// Points at gStandalone until a state is bound, so Document() works from the start.
DocumentState* gBound = &gStandalone;
}  // namespace

DocumentState& Document() { return *gBound; }
// Later Document() and Page() calls reach state, which must outlive them.
void BindDocumentState(DocumentState& state) { gBound = &state; }

PageState& Page() { return Document().page; }
