// The byte search's sixteen-at-a-time loop against its byte-at-a-time
// reference, and the line-end rule against lines split by hand.

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "byte_search.h"
#include "line_reader.h"

using namespace brisolde;

namespace {

// Checks report through Fail and carry on, so one run can show several mismatches; main turns the
// count into the exit status.
int failures = 0;

void Fail(const std::string& what)
{
    // The count rises with each failure, but the 21st and later ones are not printed, so a broken
    // search loop does not flood the log with thousands of lines.
    if (++failures <= 20)
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

// Every alignment of the start and every length 0 to 64, over bytes drawn
// from `alphabet`, with bytes of the class just past the end (which must
// not be found).
template <typename Class>
void CompareWithPlain(const char* name, Class in, std::string_view alphabet, std::mt19937& rng)
{
    // The largest offset, 15, and the longest length, 64, end at byte 79 of 96, so at least 17
    // drawn bytes follow the end for a faulty search to find.
    std::vector<char> buffer(16 + 64 + 16);
    for (std::size_t align = 0; align < 16; ++align) {
        for (std::size_t length = 0; length <= 64; ++length) {
            for (int round = 0; round < 20; ++round) {
                for (char& c : buffer)
                    c = alphabet[rng() % alphabet.size()];
                const char* const p = buffer.data() + align;
                const char* const end = p + length;
                const std::string where = std::string(name) + " at alignment " + std::to_string(align) +
                                          ", length " + std::to_string(length);
                // When nothing matches, the two must still agree on what they return.
                if (FindFirst(p, end, in) != FindFirstPlain(p, end, in))
                    Fail("FindFirst, " + where);
                std::vector<const char*> seen, expected;
                VisitEach(p, end, in, [&](const char* q) { seen.push_back(q); return true; });
                VisitEachPlain(p, end, in, [&](const char* q) { expected.push_back(q); return true; });
                if (seen != expected)
                    Fail("VisitEach, " + where);
                // Stopping at the third hit.
                seen.clear();
                // The visitor turns false as it stores the third hit, which must end the visit.
                const bool whole = VisitEach(p, end, in, [&](const char* q) {
                    seen.push_back(q);
                    return seen.size() < 3;
                });
                // With five hits expected, the visit returns false after three; with two, it
                // returns true after both. With exactly three it must still return false, because
                // the visitor asked to stop.
                if (whole != (expected.size() < 3) || seen.size() != std::min<std::size_t>(expected.size(), 3))
                    Fail("VisitEach stopping, " + where);
            }
        }
    }
}

void CheckByteSearch()
{
    std::mt19937 rng(20240229);
    // The length is given because the alphabet holds a NUL as its fifth byte, where a view made
    // from the bare literal would end.
    CompareWithPlain("line breaks", LineBreakBytes(), std::string_view("ab\n\r\0x,", 7), rng);
    CompareWithPlain("comma or break", AnyOf<',', '\n', '\r'>(), "abcdefgh,\n\r", rng);
    // '/' and ':' are the neighbours of '0' and '9', so a bound off by one shows.
    CompareWithPlain("digits", InRange<'0', '9'>(), "09/:a \x80\xff", rng);
    CompareWithPlain("high bytes", InRange<0x80, 0xFF>(), "\x7f\x80\xff\x01a", rng);
    CompareWithPlain("not space", Complement<Either<AnyOf<' '>, InRange<0x09, 0x0D>>>(), " \t\r\x0b\x0e\x08x", rng);
    CompareWithPlain("any test of a byte", [](unsigned char c) { return c == 'q'; }, "qrs", rng);
}

// Lines as CR, LF and CR LF end them, split byte by byte.
std::vector<std::string> SplitByHand(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(line);
            line.clear();
            // CR LF is one break, so the LF is stepped over; LF CR stays two breaks with an empty
            // line between.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    // Bytes after the last break make a line, but a text ending in a break adds no empty one:
    // "a\n" gives one line.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void CheckLineEnds()
{
    std::mt19937 rng(7);
    for (std::size_t length = 0; length <= 64; ++length) {
        for (int round = 0; round < 200; ++round) {
            std::string text(length, 'a');
            for (char& c : text)
                c = "ab\r\n"[rng() % 4];
            const std::vector<std::string> expected = SplitByHand(text);
            std::vector<std::string> lines;
            LineReader reader(text);
            for (std::string_view line; reader.Next(line);)
                lines.emplace_back(line);
            if (lines != expected)
                Fail("LineReader on \"" + text + "\"");
            // Every line but the first starts where VisitLineStarts says.
            std::size_t starts = text.empty() ? 0 : 1;
            const LineStarts seen = VisitLineStarts(text, [&](std::size_t) { ++starts; });
            const bool lastBroken = !text.empty() && IsLineBreak(text.back());
            // "a\nb" has two lines and one break; "a\n" has one line and one break, and no start
            // may be reported after it.
            if (starts != expected.size() || seen.Breaks != expected.size() - (lastBroken || text.empty() ? 0 : 1))
                Fail("VisitLineStarts on \"" + text + "\"");
        }
    }
}

}  // namespace

int main()
{
    CheckByteSearch();
    CheckLineEnds();
    if (failures)
        std::fprintf(stderr, "%d failures\n", failures);
    // The count itself would not do: the system keeps eight bits of an exit status, so 256
    // failures would pass as 0.
    return failures ? 1 : 0;
}
