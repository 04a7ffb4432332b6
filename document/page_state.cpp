// The shared page bookkeeping.
#include "document/page_state.h"

PageState& Page() {
  static PageState state;
  return state;
}
