// Golden screens: a screen worth keeping is stored in tests/golden/<name>.txt
// as its 25 rows of text (CP437 shown as Unicode) followed by each row's
// attribute runs, and compared on every run. Set QUENDAL_UPDATE_GOLDEN=1 to
// write the files anew on purpose; review the diff before committing.
#pragma once
#include <string>

// The current page in the golden format.
std::string ScreenAsGolden();

// Compares the page with the stored screen (or stores it when updating).
// Returns an empty string on a match, else what differs.
std::string CompareWithGolden(const std::string& name);

#define EXPECT_GOLDEN_SCREEN(name)                      \
  do {                                                  \
    const std::string golden_diff = CompareWithGolden(name); \
    EXPECT_TRUE(golden_diff.empty()) << golden_diff;    \
  } while (0)
