// The texts of the reading screen's frame, written once: row 1 (commands),
// the right half of row 2 (paging), and row 25 (keys) for the link screen
// and for the editor. Each screen that draws a frame takes them from here.
#pragma once
#include <string_view>

inline constexpr std::string_view kMakerCommandRow =
    "Quendal    PageUp-down    Up/Down     F=Find    E=Edit    F1=Help    F8=Exit";
inline constexpr std::string_view kMakerKeyRow =
    "Tab/Enter=activate CtrRt,F5=mark  F10=closelink  F4=linkprogram  F3=deletelink";
inline constexpr std::string_view kEditorKeyRow =
    "Enter   AltY=deleteline.   AltN=insertline.  AltC=clearline.  AltD=deletewrap";
inline constexpr std::string_view kLinkScreenNavigation = " Ctrl-PgUp=Top   Ctrl-PgDown=Bottom";
