#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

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
            std::size_t limit = std::string_view::npos);

    // Reads the next row into `fields` (views that stay valid until the next
    // call) and the zero-based line where it starts; false at the end. Blank
    // lines are passed over when `skipBlank` is set; otherwise a blank line
    // is a row of one empty field.
    bool Next(std::vector<std::string_view>& fields, std::uint64_t& firstLine, bool skipBlank);

    std::size_t Position() const { return pos_; }
    std::uint64_t Line() const { return line_; }  // the line of Position()

    // Lines passed so far, a last line without a break included.
    std::uint64_t LinesRead() const;

private:
    enum class Span { OneLine, Lines };
    enum class RowShape { OneLine, Lines, Broken };

    RowShape ReadRow(std::vector<std::string_view>& fields, Span span);
    bool ReadQuoted(std::size_t index, std::string_view& field, Span span);
    void PassBreak();
    template <char Stop>
    std::size_t FindFirstOf(std::size_t pos) const;
    std::string& Scratch(std::size_t index);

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
