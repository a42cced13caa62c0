#include "platform/SharedText.h"

#include <ostream>

const std::string& TSharedText::Empty() {
    static const std::string empty;
    return empty;
}

std::ostream& operator<<(std::ostream& out, const TSharedText& text) { return out << text.str(); }
