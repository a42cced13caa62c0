#pragma once
// A text that copies share: a value like std::string for its readers, whose
// copies point at one unchanging buffer (counted atomically, so copies may
// live on different threads). A page's records all name the same referring
// page; sharing its address keeps a large page's list from holding tens of
// thousands of copies of it.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

class TSharedText {
public:
    TSharedText() = default;
    TSharedText(std::string text) { Set(std::move(text)); }
    TSharedText(std::string_view text) { Set(std::string(text)); }
    TSharedText(const char* text) { Set(std::string(text)); }

    const std::string& str() const { return text_ ? *text_ : Empty(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return !text_; }
    size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }

    friend bool operator==(const TSharedText& a, const TSharedText& b) { return a.str() == b.str(); }
    friend bool operator==(const TSharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const TSharedText& a, const char* b) { return a.str() == b; }
    friend bool operator==(const TSharedText& a, const std::string& b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const TSharedText& text);

private:
    // An empty text holds no buffer, so empty() never looks behind the pointer.
    void Set(std::string text) {
        if (!text.empty()) text_ = std::make_shared<const std::string>(std::move(text));
    }
    static const std::string& Empty();

    std::shared_ptr<const std::string> text_;
};
