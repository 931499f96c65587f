/*
 * Splits CSV text into rows of fields, deciding for each row whether a quoted line break belongs
 * to it. Next lets ReadRow try the row over several lines; when a field ran over a line or the try
 * broke, it rewinds, reads the first line alone and chooses between the two readings. ReadRow and
 * ReadQuoted advance pos_ and line_ together and leave what they found in spans_ and
 * spanningField_. A field is a view into the text, or into a scratch string when its characters
 * had to be changed.
 */
#include "csv_rows.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisolde {

namespace {

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

// Clamping the limit to the text's size lets Next's test against limit_ also prove that pos_ can
// be read.
CsvRows::CsvRows(std::string_view text, std::size_t rowFields, std::size_t pos, std::uint64_t line,
                 std::size_t limit)
    : text_(text), rowFields_(rowFields), pos_(pos), line_(line), limit_(limit < text.size() ? limit : text.size())
{
}

bool CsvRows::Next(std::vector<std::string_view>& fields, std::uint64_t& firstLine, bool skipBlank)
{
    fields.clear();
    if (skipBlank)
        while (pos_ < limit_ && IsBreak(text_[pos_]))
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
    // Rewinds the line count along with the position, as the abandoned reading may have passed
    // breaks and would count them twice.
    const auto readFromStart = [&](Span span) {
        pos_ = start;
        line_ = firstLine;
        fields.clear();
        ReadRow(fields, span);
    };
    readFromStart(Span::OneLine);
    // With three header fields, `a,"b,c` followed by `d",e` makes three fields joined, but its
    // first line alone also has three and the quote opens in the second, so the line stands alone.
    // In `a,b,"c` followed by `d"` the quote opens in the last field, so the rows stay joined.
    const bool rowByItself = fields.size() >= rowFields_ && spanning + 1 < fields.size();
    if (shape == RowShape::Lines && !rowByItself)
        readFromStart(Span::Lines);
    return true;
}

std::uint64_t CsvRows::LinesRead() const
{
    return line_ + (pos_ > 0 && !IsBreak(text_[pos_ - 1]) ? 1 : 0);
}

CsvRows::RowShape CsvRows::ReadRow(std::vector<std::string_view>& fields, Span span)
{
    // Set once per row, so that the line limit in ReadQuoted counts over all its fields together.
    rowLine_ = line_;
    spans_ = false;
    for (std::size_t index = 0;; ++index) {
        std::string_view field;
        if (text_[pos_] == '"') {
            // Without a header count there is nothing to check a joined row against, hence one
            // line.
            if (!ReadQuoted(index, field, rowFields_ > 0 ? span : Span::OneLine))
                return RowShape::Broken;
        } else {
            const std::size_t start = pos_;
            pos_ = FindFirstOf<','>(pos_);
            field = text_.substr(start, pos_ - start);
        }
        fields.push_back(field);
        if (pos_ < text_.size() && text_[pos_] == ',') {
            ++pos_;
            if (pos_ < text_.size())
                continue;
            // A comma that ends the text still opens an empty field; going round again would read
            // past the end.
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

// False when the field would run over a line and may not.
bool CsvRows::ReadQuoted(std::size_t index, std::string_view& field, Span span)
{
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
                // Takes the first quote of the pair and skips the second: `"a""b"` appends `a"`,
                // then `b`.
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
            // Starts again at the opening quote, dropping anything built, so doubled quotes stay
            // doubled here.
            field = text_.substr(open, pos_ - open);
            return true;
        }
        if (stop >= text_.size())
            return false;
        pos_ = stop;
        PassBreak();
        // The fifth break within a row gives up.
        if (line_ - rowLine_ > kMostExtraLines)
            return false;
        scan = pos_;
    }
    if (line_ != openLine) {
        if (!spans_) {
            spans_ = true;
            spanningField_ = index;
        }
        if (pos_ < text_.size() && text_[pos_] != ',' && !IsBreak(text_[pos_]))
            return false;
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
    // Taken after the last append, which may move the string's storage.
    if (built)
        field = *built;
    return true;
}

// Passes one line break (CR LF counts as one) and counts the line.
void CsvRows::PassBreak()
{
    if (text_[pos_++] == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
        ++pos_;
    ++line_;
}

// The first `Stop`, CR or LF at or after `pos`, or the end of the text.
template <char Stop>
std::size_t CsvRows::FindFirstOf(std::size_t pos) const
{
    const char* p = text_.data() + pos;
    const char* const end = text_.data() + text_.size();
#if defined(__SSE2__)
    const __m128i stop = _mm_set1_epi8(Stop);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // Whole blocks of 16 bytes only, so no load passes the end; the lowest set bit of the mask is
    // the earliest hit. The loop below finishes the rest.
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits =
            _mm_or_si128(_mm_cmpeq_epi8(v, stop), _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)))
            return static_cast<std::size_t>(p - text_.data()) + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    while (p < end && *p != Stop && !IsBreak(*p))
        ++p;
    return static_cast<std::size_t>(p - text_.data());
}

std::string& CsvRows::Scratch(std::size_t index)
{
    while (scratch_.size() <= index)
        scratch_.emplace_back();
    return scratch_[index];
}

}  // namespace brisolde
