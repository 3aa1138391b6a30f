// How much an SVG's references make librsvg draw, found before it draws:
// a <use> (or a url(#id) paint, clip, mask, filter or marker) draws the
// element it names with all that element's own references, so a few nested
// groups can ask for billions of elements, and a reference back into its own
// ancestor never ends. librsvg stops the first after half a million elements
// (seconds of work) and skips the second silently; both are refused here in
// words instead.
#include <libxml/xmlreader.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/import_internal.h"
#include "wpg/result.h"

namespace wpg::import {

namespace {

// Elements a picture may draw through references in all; real drawings
// reuse a symbol hundreds of times, not hundreds of thousands.
constexpr int64_t kMostReferencedElements = 100000;
// Nesting beyond this is refused rather than walked.
constexpr int kDeepestNesting = 1000;

struct Element {
    std::string id;
    size_t firstReference; // index into the document's references
};

struct Named {
    size_t first, last; // the references inside the element, [first, last)
};

class ReferenceGraph {
public:
    std::vector<std::string> references; // in document order
    std::unordered_map<std::string, Named> named;

    // Elements drawn for the references in [first, last), or -1 when one of
    // them leads back to an element it is inside (`loop` names it).
    int64_t drawnFor(size_t first, size_t last, std::string* loop) {
        int64_t total = 0;
        for (size_t i = first; i < last; ++i) {
            const int64_t n = drawnFor(references[i], loop);
            if (n < 0) return -1;
            total += n;
            if (total > kMostReferencedElements) return total;
        }
        return total;
    }

private:
    enum class State : uint8_t { Visiting, Done };
    std::unordered_map<std::string, State> state_;
    std::unordered_map<std::string, int64_t> drawn_;

    int depth_ = 0;

    int64_t drawnFor(const std::string& id, std::string* loop) {
        const auto found = named.find(id);
        if (found == named.end()) return 0; // librsvg draws nothing for it
        // A chain of references this long is refused like a loop.
        if (depth_ >= kDeepestNesting) {
            *loop = id;
            return -1;
        }
        const auto seen = state_.find(id);
        if (seen != state_.end()) {
            if (seen->second == State::Done) return drawn_[id];
            *loop = id;
            return -1;
        }
        state_[id] = State::Visiting;
        ++depth_;
        const int64_t inside = drawnFor(found->second.first, found->second.last, loop);
        --depth_;
        if (inside < 0) return -1;
        const int64_t n = 1 + inside;
        state_[id] = State::Done;
        drawn_[id] = n;
        return n;
    }
};

// "#id" of an href, or the id inside "url(#id)" anywhere in an attribute.
void collectReferences(std::string_view name, std::string_view value, std::vector<std::string>* out) {
    if (name == "href" || name == "xlink:href") {
        if (!value.empty() && value[0] == '#') out->emplace_back(value.substr(1));
        return;
    }
    for (size_t at = value.find("url(#"); at != std::string_view::npos; at = value.find("url(#", at + 1)) {
        const size_t start = at + 5;
        const size_t end = value.find(')', start);
        if (end == std::string_view::npos) break;
        std::string_view id = value.substr(start, end - start);
        while (!id.empty() && (id.back() == ' ' || id.back() == '"' || id.back() == '\'')) id.remove_suffix(1);
        out->emplace_back(id);
    }
}

struct ReaderSession {
    xmlTextReaderPtr reader = nullptr;
    ~ReaderSession() {
        if (reader) xmlFreeTextReader(reader);
    }
};

std::string_view text(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : ""; }

} // namespace

int32_t checkSvgReferences(const uint8_t* bytes, size_t size, std::string* problem) {
    if (size > INT32_MAX) {
        *problem = "the SVG is larger than 2 GB";
        return FLT_ERR_FILE_FORMAT;
    }
    ReaderSession session;
    session.reader = xmlReaderForMemory(reinterpret_cast<const char*>(bytes), static_cast<int>(size), nullptr, nullptr,
                                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!session.reader) return FLT_ERR_NO_MEMORY;
    ReferenceGraph graph;
    std::vector<Element> open;
    int status;
    while ((status = xmlTextReaderRead(session.reader)) == 1) {
        const int type = xmlTextReaderNodeType(session.reader);
        if (type == XML_READER_TYPE_ELEMENT) {
            Element element{{}, graph.references.size()};
            while (xmlTextReaderMoveToNextAttribute(session.reader) == 1) {
                const std::string_view name = text(xmlTextReaderConstName(session.reader));
                const std::string_view value = text(xmlTextReaderConstValue(session.reader));
                if (name == "id") element.id = value;
                else collectReferences(name, value, &graph.references);
            }
            xmlTextReaderMoveToElement(session.reader);
            const bool empty = xmlTextReaderIsEmptyElement(session.reader) == 1;
            if (empty) {
                if (!element.id.empty())
                    graph.named.try_emplace(element.id, Named{element.firstReference, graph.references.size()});
            } else {
                if (open.size() >= kDeepestNesting) {
                    *problem = "the SVG nests elements more than " + std::to_string(kDeepestNesting) + " deep";
                    return FLT_ERR_FILE_FORMAT;
                }
                open.push_back(std::move(element));
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT && !open.empty()) {
            const Element& element = open.back();
            if (!element.id.empty())
                graph.named.try_emplace(element.id, Named{element.firstReference, graph.references.size()});
            open.pop_back();
        }
    }
    if (status < 0) {
        *problem = "the SVG is not well-formed XML";
        return FLT_ERR_FILE_FORMAT;
    }
    std::string loop;
    const int64_t drawn = graph.drawnFor(0, graph.references.size(), &loop);
    if (drawn < 0) {
        *problem = "the SVG's references loop: #" + loop + " refers to itself through what it draws";
        return FLT_ERR_FILE_FORMAT;
    }
    if (drawn > kMostReferencedElements) {
        *problem = "the SVG draws more than " + std::to_string(kMostReferencedElements) +
            " elements through its references (nested <use> elements)";
        return FLT_ERR_FILE_FORMAT;
    }
    return FLT_SUCCESS;
}

} // namespace wpg::import
