// libFuzzer target for what the FTP client reads from a server: the replies of the control
// connection and the lines of a listing, plus the small reply texts (SIZE, EPSV, PASV, RETR).
//
// The first input byte chooses the size of the pieces the rest is fed in (1 to 256 bytes), as a
// socket may hand it over in any pieces. Properties checked for every input:
// - the replies and the parser's final state do not depend on the pieces;
// - a reply code is 100 to 599, the kept text stays within its bound;
// - a listing read in pieces gives the entry count and first entry of the whole, and an entry has
//   a name without a line end and a size of at least 0.

#include "fetch/ftp_client.h"
#include "fetch/ftp_listing.h"
#include "fetch/ftp_reply.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace vdx;
using namespace vdx::ftp;

namespace {

[[noreturn]] void violated(const char* rule) {
    std::fprintf(stderr, "invariant violated: %s\n", rule);
    std::abort();
}

struct Replies {
    std::vector<Reply> replies;
    ReplyParser::State last = ReplyParser::State::Incomplete;
};

Replies readReplies(std::string_view bytes, size_t piece) {
    ReplyParser parser;
    Replies out;
    std::string pending;
    while (!bytes.empty() || !pending.empty()) {
        if (pending.empty()) {
            pending.assign(bytes.substr(0, piece));
            bytes.remove_prefix(pending.size());
        }
        pending.erase(0, parser.feed(pending));
        if (parser.state() == ReplyParser::State::Complete) {
            out.replies.push_back(parser.take());
        } else if (parser.state() != ReplyParser::State::Incomplete) {
            break;
        }
    }
    out.last = parser.state();
    return out;
}

bool sameEntry(const std::optional<ListingEntry>& a, const std::optional<ListingEntry>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->name == b->name && a->size == b->size && a->sizeTooLarge == b->sizeTooLarge &&
           a->directory == b->directory && a->modified == b->modified;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = size_t(data[0]) + 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    // Replies.
    const Replies whole = readReplies(input, input.size() + 1);
    const Replies pieces = readReplies(input, piece);
    if (whole.last != pieces.last || whole.replies.size() != pieces.replies.size())
        violated("replies depend on the pieces");
    for (size_t i = 0; i < whole.replies.size(); ++i) {
        const Reply& r = whole.replies[i];
        if (r.code != pieces.replies[i].code || r.text != pieces.replies[i].text)
            violated("reply text depends on the pieces");
        if (r.code < 100 || r.code > 599) violated("reply code out of range");
        if (r.text.size() > ReplyParser::kMaxKeptText + ReplyParser::kMaxKeptLine)
            violated("reply text beyond its bound");
        (void)serverText(r.text);
        (void)sizeFromReply(r);
        (void)epsvPort(r.text);
        (void)pasvAddress(r.text);
        (void)announcedSize(r.text);
    }

    // A listing.
    const CivilDate today{2004, 3, 15};
    ListingReader all(today), parts(today);
    all.feed(input);
    all.finish();
    for (size_t i = 0; i < input.size(); i += piece)
        parts.feed(input.substr(i, piece));
    parts.finish();
    if (all.entries() != parts.entries() || !sameEntry(all.first(), parts.first()))
        violated("listing depends on the pieces");
    if (const auto& e = all.first()) {
        if (e->name.empty() || e->name.find('\n') != std::string::npos) violated("entry name");
        if (e->size < 0) violated("negative size");
    }
    return 0;
}
