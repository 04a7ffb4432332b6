// The bound UiState.
#include "ui/ui_state.h"

namespace {
UiState gStandalone;
UiState* gBound = &gStandalone;
}  // namespace

UiState& Ui() { return *gBound; }
void BindUiState(UiState& state) { gBound = &state; }
