// A modal notice box captioned with ApplicationTitle.
#pragma once

#include <string>

// serious 0: information icon; otherwise an error icon. Returns when dismissed.
void ShowNotice(const std::string& text, int serious);
