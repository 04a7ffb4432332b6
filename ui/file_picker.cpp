// Placeholder until the picker exists: picks nothing.
#include "ui/file_picker.h"

void FilePicker(uint8_t, std::string& name) { name.clear(); }
