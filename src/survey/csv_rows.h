#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_search.h"
#include "line_reader.h"

namespace brisolde {

// Rows of CSV as WiGLE writers make it. A field that starts with a quote is
// quoted: it may hold commas, doubled quotes and line breaks, and text after
// its closing quote is kept as it stands. A quote anywhere else is an
// ordinary byte. Lines end at CR LF, LF or CR.
//
// Writers that put SSIDs unquoted make a name such as `"Joe` open a quote
// that closes rows later or never. So a quoted field runs over a line break
// only where that plainly makes one row:
//  - the row ends within kMostExtraLines lines after its first,
//  - with the header's number of fields,
//  - each field that runs over a line closes with a quote followed by a
//    comma, a line break or the end of the text,
//  - and the first line is not a row by itself: with the header's number of
//    fields or more, the quote opening before its last field.
// Otherwise the row is its first line alone, where a quote that does not
// close on the line is an ordinary byte. A bad row thus never takes the rows
// after it along.
class CsvRows {
public:
    static constexpr std::uint64_t kMostExtraLines = 4;

    // Rows from `pos`, a line start whose zero-based line is `line`; a row
    // that starts at or after `limit` is not read. `rowFields` is the number
    // of fields of the header; 0 keeps every row to one line.
    CsvRows(std::string_view text, std::size_t rowFields, std::size_t pos = 0, std::uint64_t line = 0,
            std::size_t limit = std::string_view::npos)
        : text_(text), rowFields_(rowFields), pos_(pos), line_(line), limit_(limit < text.size() ? limit : text.size())
    {
    }

    // Reads the next row into `fields` (views that stay valid until the next
    // call) and the zero-based line where it starts; false at the end. Blank
    // lines are passed over when `skipBlank` is set; otherwise a blank line
    // is a row of one empty field.
    bool Next(std::vector<std::string_view>& fields, std::uint64_t& firstLine, bool skipBlank)
    {
        fields.clear();
        if (skipBlank)
            while (pos_ < limit_ && IsLineBreak(text_[pos_]))
                PassBreak();
        if (pos_ >= limit_)
            return false;
        firstLine = line_;
        const std::size_t start = pos_;
        const RowShape shape = ReadRow(fields, Span::Lines);
        if (shape == RowShape::OneLine)
            return true;

        // The first line alone: the row when the lines make none, and to see
        // whether the line is a row by itself.
        const std::size_t spanning = spanningField_;
        const auto readFromStart = [&](Span span) {
            pos_ = start;
            line_ = firstLine;
            fields.clear();
            ReadRow(fields, span);
        };
        readFromStart(Span::OneLine);
        const bool rowByItself = fields.size() >= rowFields_ && spanning + 1 < fields.size();
        if (shape == RowShape::Lines && !rowByItself)
            readFromStart(Span::Lines);
        return true;
    }

    std::size_t Position() const { return pos_; }
    std::uint64_t Line() const { return line_; }  // the line of Position()

    // Lines passed so far, a last line without a break included.
    std::uint64_t LinesRead() const { return line_ + (pos_ > 0 && !IsLineBreak(text_[pos_ - 1]) ? 1 : 0); }

private:
    enum class Span { OneLine, Lines };
    enum class RowShape { OneLine, Lines, Broken };

    RowShape ReadRow(std::vector<std::string_view>& fields, Span span)
    {
        rowLine_ = line_;
        spans_ = false;
        for (std::size_t index = 0;; ++index) {
            if (text_[pos_] != '"') [[likely]] {
                const std::size_t start = pos_;
                pos_ = FindFirstOf<','>(pos_);
                fields.push_back(text_.substr(start, pos_ - start));
            } else {
                const std::optional<std::string_view> field = ReadQuoted(index, rowFields_ > 0 ? span : Span::OneLine);
                if (!field)
                    return RowShape::Broken;
                fields.push_back(*field);
            }
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                if (pos_ < text_.size())
                    continue;
                fields.emplace_back();
                break;
            }
            if (pos_ < text_.size())
                PassBreak();
            break;
        }
        if (!spans_)
            return RowShape::OneLine;
        return fields.size() == rowFields_ ? RowShape::Lines : RowShape::Broken;
    }

    // Nothing when the field would run over a line and may not.
    std::optional<std::string_view> ReadQuoted(std::size_t index, Span span)
    {
        std::string_view field;
        const std::size_t open = pos_;
        const std::uint64_t openLine = line_;
        const std::size_t start = open + 1;
        std::size_t copied = start;  // `built` holds the text before this
        std::size_t scan = start;
        std::string* built = nullptr;
        for (;;) {
            const std::size_t stop = FindFirstOf<'"'>(scan);
            if (stop < text_.size() && text_[stop] == '"') {
                if (stop + 1 < text_.size() && text_[stop + 1] == '"') {
                    // A doubled quote stands for one.
                    if (!built) {
                        built = &Scratch(index);
                        built->clear();
                    }
                    built->append(text_.substr(copied, stop + 1 - copied));
                    copied = scan = stop + 2;
                    continue;
                }
                if (built)
                    built->append(text_.substr(copied, stop - copied));
                else
                    field = text_.substr(start, stop - start);
                pos_ = stop + 1;
                break;
            }
            // A line break inside the quotes, or the end of the text.
            if (span == Span::OneLine) {
                // The quote is an ordinary byte.
                pos_ = FindFirstOf<','>(open);
                return text_.substr(open, pos_ - open);
            }
            if (stop >= text_.size())
                return std::nullopt;
            pos_ = stop;
            PassBreak();
            if (line_ - rowLine_ > kMostExtraLines)
                return std::nullopt;
            scan = pos_;
        }
        if (line_ != openLine) {
            if (!spans_) {
                spans_ = true;
                spanningField_ = index;
            }
            if (pos_ < text_.size() && text_[pos_] != ',' && !IsLineBreak(text_[pos_]))
                return std::nullopt;
        }
        const std::size_t tailStart = pos_;
        pos_ = FindFirstOf<','>(pos_);
        if (pos_ > tailStart) {
            if (!built) {
                built = &Scratch(index);
                built->assign(field);
            }
            built->append(text_.substr(tailStart, pos_ - tailStart));
        }
        if (built)
            field = *built;
        return field;
    }

    // Passes one line break and counts the line.
    void PassBreak()
    {
        pos_ = PassLineBreak(text_, pos_);
        ++line_;
    }

    // Where the first `Stop`, CR or LF at or after `pos` is, or the end.
    template <char Stop>
    std::size_t FindFirstOf(std::size_t pos) const
    {
        const char* const begin = text_.data();
        return static_cast<std::size_t>(
            FindFirst(begin + pos, begin + text_.size(), AnyOf<Stop, '\n', '\r'>()) - begin);
    }

    std::string& Scratch(std::size_t index)
    {
        while (scratch_.size() <= index)
            scratch_.emplace_back();
        return scratch_[index];
    }

    std::string_view text_;
    std::size_t rowFields_;
    std::size_t pos_;
    std::uint64_t line_;
    std::size_t limit_;
    std::uint64_t rowLine_ = 0;        // the line where the row being read starts
    std::size_t spanningField_ = 0;    // the first of its fields that runs over a line
    bool spans_ = false;               // a field of the row runs over a line
    std::deque<std::string> scratch_;  // unquoted texts; a deque keeps them in place
};

}  // namespace brisolde
