// A text that keeps at most Max characters: storing a longer value keeps its first Max.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvix {

template <std::size_t Max>
class LimitedText {
    static_assert(Max > 0 && Max <= 255, "texts hold at most 255 characters");

   public:
    static constexpr std::size_t capacity = Max;

    LimitedText() = default;
    LimitedText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely

    LimitedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    void assign(std::string_view text) {
        length_ = static_cast<uint8_t>(text.size() < Max ? text.size() : Max);
        std::copy_n(text.data(), length_, chars_.data());
    }
    void clear() { length_ = 0; }

    // Appends one character; a full text drops it and answers false.
    bool append(char c) {
        if (length_ >= Max) return false;
        chars_[length_++] = c;
        return true;
    }
    // Inserts before the 0-based index; a full text drops the character.
    bool insert(std::size_t index, char c) {
        if (length_ >= Max || index > length_) return false;
        for (std::size_t i = length_; i > index; --i) chars_[i] = chars_[i - 1];
        chars_[index] = c;
        ++length_;
        return true;
    }
    void erase(std::size_t index) {
        if (index >= length_) return;
        for (std::size_t i = index; i + 1 < length_; ++i) chars_[i] = chars_[i + 1];
        --length_;
    }

    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    char operator[](std::size_t index) const { return chars_[index]; }
    char& operator[](std::size_t index) { return chars_[index]; }
    std::string_view view() const { return {chars_.data(), length_}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }  // NOLINT

    friend bool operator==(const LimitedText& a, std::string_view b) { return a.view() == b; }

   private:
    friend class TextRef;
    std::array<char, Max> chars_{};
    uint8_t length_ = 0;
};

// Any LimitedText, whatever its maximum, seen through one plain type: for code that handles texts of
// several maxima alike, such as the field editor and the tables of a form's answers.
class TextRef {
   public:
    template <std::size_t Max>
    TextRef(LimitedText<Max>& text)  // NOLINT: every text converts freely
        : chars_(text.chars_.data()), length_(&text.length_), capacity_(Max) {}

    std::string_view view() const { return {chars_, *length_}; }
    uint8_t capacity() const { return capacity_; }
    // Stores the value, cut to the text's maximum.
    void assign(std::string_view value) const {
        *length_ = static_cast<uint8_t>(value.size() < capacity_ ? value.size() : capacity_);
        std::copy_n(value.data(), *length_, chars_);
    }

   private:
    char* chars_;
    uint8_t* length_;
    uint8_t capacity_;
};

}  // namespace quorvix
