/*
 * Turns the results of a finished batch into linked static HTML pages: an index.html in the
 * catalogue's root and one in each folder that holds pictures or leads to some. writeCatalogue
 * first sorts the items into a tree of folders keyed by path below the root, adding every picture
 * to the totals of all folders above it. It then goes through that tree and builds each page as
 * one string: figures, a trail upwards, links to subfolders, and a JSON copy of the picture data
 * that the embedded script reads for its large view. Text passes through html, link targets
 * through url and the JSON through scriptJson before it joins the page. An index.html without one
 * of the catalogue's own marks is left alone and reported.
 */
#include "catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "output_file.h"
#include "wpg/result.h"

namespace wpgtool {

namespace {

namespace fs = std::filesystem;

// Escapes both kinds of quote as well, so the result can stand inside an attribute value and not
// only between tags. Each input character is looked at once, so the ampersand of an entity just
// written is not escaped again.
std::string html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// A relative path as a URL: each byte outside the unreserved set and '/'
// percent-encoded, so names with spaces, '#' or '?' still link.
std::string url(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because std::isalnum is undefined for negative values and
    // the shift below must give an index from 0 to 15.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: a space is 0x20 and becomes %20, '#' is 0x23 and becomes %23. A
            // character of several UTF-8 bytes gets one such triple for each byte that is escaped.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// JSON inside a <script> element: "</" would end the element.
std::string scriptJson(const nlohmann::json& value) {
    // With the replace handler, bytes that are not valid UTF-8 (a file name can hold such) become
    // the replacement character. The default handler would throw and end the whole catalogue.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // In JSON a '<' can only occur inside a string, where this escape is legal and JSON.parse
        // turns it back into '<'. Replacing every one, not just those before a slash, also keeps
        // comment openers out of the script element.
        if (text[i] == '<') {
            out += "\\u003c";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Two decimals below 10 and one from there on: 2.5 gives "2.50" and 12 gives "12.0". The choice is
// made before rounding, so 9.999 gives "10.00".
std::string inches(double v) {
    char text[32];
    std::snprintf(text, sizeof text, v >= 10 ? "%.1f" : "%.2f", v);
    return text;
}

struct Picture {
    // Position in items, results and entries alike; the three lists are parallel.
    size_t index;
    std::string name; // below the inputs' common folder
    fs::path folder; // of its outputs, below the catalogue's root
};

// One node of the folder tree. A folder that only leads to others has an empty pictures list but
// still has children and totals, and gets a page of its own.
struct Folder {
    std::vector<size_t> pictures; // into the pictures list
    std::set<std::string> children; // names of subfolders
    size_t pictureCount = 0, failureCount = 0; // this folder and all below it
};

// The class names and ids must match the markup built in writeCatalogue and the script. The rule
// for the hidden viewer is needed because its display:flex would otherwise win over the browser's
// own style for the hidden attribute.
const char* kStyle = R"(
body{font-family:sans-serif;margin:1em;background:#fafafa;color:#222}
header{display:flex;flex-wrap:wrap;gap:1em;align-items:baseline}
h1{font-size:1.4em;margin:.2em 0}
nav.path a{color:#246}
input#search{font-size:1em;padding:.3em;min-width:16em}
.grid h2{font-size:1.1em;width:100%;margin:.5em 0 0}
ul.folders{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.5em}
ul.folders li a{display:block;padding:.4em .8em;background:#e8eef5;border-radius:4px;color:#123;text-decoration:none}
.grid{display:flex;flex-wrap:wrap;gap:12px}
figure{width:200px;margin:0;padding:8px;background:#fff;border:1px solid #ddd;border-radius:4px}
figure img{display:block;max-width:200px;max-height:200px;margin:auto;cursor:zoom-in}
figcaption{font-size:.85em;overflow-wrap:anywhere;margin-top:4px}
figcaption .facts{color:#555}
figure.failed{border-color:#c33;background:#fff3f3}
.failure{color:#b00;font-weight:bold}
.count-failed{color:#b00}
#viewer{position:fixed;inset:0;background:rgba(0,0,0,.8);display:flex;align-items:center;justify-content:center}
#viewer[hidden]{display:none}
#viewer .panel{background:#fff;padding:1em;max-width:90vw;max-height:90vh;overflow:auto;border-radius:6px}
#viewer img{max-width:80vw;max-height:60vh;display:block;margin:auto;background:#fff}
#viewer dl{display:grid;grid-template-columns:auto 1fr;gap:.2em 1em;font-size:.85em}
#viewer dt{font-weight:bold}
)";

// Searches by name as one types (also from #search=WORDS in the address),
// and shows a picture large with its outputs and facts on a click.
const char* kScript = R"(
(function () {
  var data = JSON.parse(document.getElementById('catalogue-data').textContent);
  var search = document.getElementById('search');
  var figures = document.querySelectorAll('figure[data-name]');
  var shown = document.getElementById('shown');
  function filter() {
    var wanted = search.value.trim().toLowerCase();
    var count = 0;
    figures.forEach(function (f) {
      var match = f.getAttribute('data-name').toLowerCase().indexOf(wanted) >= 0;
      f.hidden = !match;
      if (match) count++;
    });
    shown.textContent = wanted ? count + ' shown' : '';
  }
  search.addEventListener('input', filter);
  var asked = /[#&]search=([^&]*)/.exec(location.hash);
  if (asked) { search.value = decodeURIComponent(asked[1]); filter(); }

  var viewer = document.getElementById('viewer');
  function close() { viewer.hidden = true; }
  function open(i) {
    var p = data.pictures[i];
    var panel = viewer.querySelector('.panel');
    panel.textContent = '';
    var title = document.createElement('h2');
    title.textContent = p.name;
    panel.appendChild(title);
    if (p.thumbnail) {
      var img = document.createElement('img');
      img.src = p.large || p.thumbnail;
      img.alt = p.name;
      panel.appendChild(img);
    }
    var links = document.createElement('p');
    p.outputs.forEach(function (o) {
      var a = document.createElement('a');
      a.href = o.href;
      a.textContent = o.kind;
      links.appendChild(a);
      links.appendChild(document.createTextNode(' '));
    });
    panel.appendChild(links);
    var facts = document.createElement('dl');
    Object.keys(p.facts).forEach(function (k) {
      var dt = document.createElement('dt');
      dt.textContent = k;
      var dd = document.createElement('dd');
      dd.textContent = JSON.stringify(p.facts[k]);
      facts.appendChild(dt);
      facts.appendChild(dd);
    });
    panel.appendChild(facts);
    viewer.hidden = false;
  }
  document.querySelectorAll('figure[data-index] a.open').forEach(function (a) {
    a.addEventListener('click', function (e) {
      e.preventDefault();
      open(Number(a.closest('figure').getAttribute('data-index')));
    });
  });
  viewer.addEventListener('click', function (e) { if (e.target === viewer) close(); });
  document.addEventListener('keydown', function (e) { if (e.key === 'Escape') close(); });
  document.body.setAttribute('data-ready', 'yes');
})();
)";

// The result is markup, not plain text, so callers add it to the page without html(). Failures are
// named only when there are some: 1 and 0 give "1 picture".
std::string countWords(size_t pictures, size_t failures) {
    std::string text = std::to_string(pictures) + (pictures == 1 ? " picture" : " pictures");
    if (failures > 0)
        text += ", <span class=\"count-failed\">" + std::to_string(failures) +
            (failures == 1 ? " failure" : " failures") + "</span>";
    return text;
}

} // namespace

namespace {

// Every page the catalogue writes says so near its top, so that running a
// batch again replaces its own pages and never a page of the user's.
constexpr const char* kGeneratorLine = "<meta name=\"generator\" content=\"wpg catalogue\">";
// Pages written before that line was added are known by their search box.
constexpr const char* kEarlierPageMark = "<input id=\"search\" type=\"search\" placeholder=\"Find by name\"";

// An existing index.html the catalogue did not write (a folder's own home
// page, say). Only its head is read: both marks come before the pictures.
bool isSomeoneElsesPage(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link whose target is gone still counts as an
    // existing page and is not replaced.
    if (!fs::exists(fs::symlink_status(path, ec))) return false;
    std::ifstream in(path, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A page shorter than the buffer sets the stream's fail state, but gcount still tells how many
    // bytes arrived. If the file cannot be opened or is empty, head ends up empty, neither mark is
    // found, and the page is taken for someone else's.
    head.resize(static_cast<size_t>(in.gcount()));
    return head.find(kGeneratorLine) == std::string::npos && head.find(kEarlierPageMark) == std::string::npos;
}

} // namespace

// Items, results and entries belong together by index. Entries may be shorter: a picture without
// one is still listed, with no links or thumbnail. The work takes two passes, since a page shows
// totals of its subfolders that are complete only once every picture has been counted.
bool writeCatalogue(const std::string& dir, const std::vector<BatchItem>& items, const std::vector<ItemResult>& results,
                    const std::vector<CatalogueEntry>& entries, std::string* error) {
    // Messages about pages left alone are collected here, and the return value depends on it being
    // empty at the start.
    error->clear();
    const fs::path root = fs::path(dir.empty() ? "." : dir).lexically_normal();
    std::vector<std::string> inputs;
    for (const BatchItem& item : items) inputs.push_back(item.input);
    const fs::path common = commonRoot(inputs);
    // A picture, and the document that holds some, go by the name below
    // the folder the inputs share.
    const auto shownName = [&common](const std::string& path) {
        const fs::path normal = fs::path(path).lexically_normal();
        // With inputs "in/x.wpg" and "in/b/y.wpg" the common folder is "in", and the names shown
        // are "x.wpg" and "b/y.wpg".
        return common.empty() ? normal.string() : normal.lexically_relative(common).string();
    };

    std::vector<Picture> pictures;
    std::map<fs::path, Folder> folders; // by path below the root; "" is the root
    // Creates the root's entry up front, so an empty batch still gets a top page.
    folders[fs::path()];
    for (size_t i = 0; i < items.size() && i < results.size(); ++i) {
        Picture p;
        p.index = i;
        p.name = shownName(items[i].input);
        const fs::path output = fs::path(items[i].output).lexically_normal();
        p.folder = output.parent_path().lexically_relative(root);
        // An output directly in the root gives ".", and one outside it, or an item with no output,
        // gives an empty path or one starting with "..". All of these are listed on the root page.
        // The test for empty must come before begin() is dereferenced.
        if (p.folder == "." || p.folder.empty() || p.folder.begin()->string() == "..") p.folder = fs::path();
        pictures.push_back(p);
        const bool ok = results[i].code == FLT_SUCCESS;
        // Every folder from the picture's up to the root counts it.
        fs::path at = p.folder;
        folders[at].pictures.push_back(pictures.size() - 1);
        // For "a/b" this visits "a/b", "a" and then the empty path, which is the root and ends the
        // loop. It ends because the folder is always relative; the parent of an absolute "/" is
        // "/" again. Indexing the map creates the folders in between, so every link in the trail
        // has a page to lead to.
        for (;;) {
            Folder& f = folders[at];
            // The two counts do not overlap: three successes and one failure show as "3 pictures,
            // 1 failure".
            ++(ok ? f.pictureCount : f.failureCount);
            if (at.empty()) break;
            const fs::path parent = at.parent_path();
            folders[parent].children.insert(at.filename().string());
            at = parent;
        }
    }

    for (const auto& [below, folder] : folders) {
        // Links from this page: relative to its own folder.
        const fs::path here = root / below;
        // From the page in "out/a", the file "out/a/x.png" becomes "x.png" and "out/t/x.png"
        // becomes "../t/x.png". The result is already percent-encoded, so it must not go through
        // url() again.
        auto relative = [&](const std::string& path) {
            return url(fs::path(path).lexically_normal().lexically_relative(here).generic_string());
        };
        nlohmann::json data = {{"pictures", nlohmann::json::array()}};
        std::string grid;
        // Position of a figure on this page, not in the batch. It is written as data-index and the
        // script uses it to look up data.pictures, so each turn of the loop must add exactly one
        // JSON entry and one figure.
        size_t n = 0;
        std::string group;
        // The pictures of one document sit together under its name, after
        // the loose ones: a heading has no end, and a loose picture after a
        // document would be taken for one of its pictures.
        std::vector<size_t> order = folder.pictures;
        // The stable form keeps input order within both halves: loose a, two pictures of a
        // document, loose b become a, b, then the document's two.
        std::stable_partition(order.begin(), order.end(),
                              [&](size_t k) { return items[pictures[k].index].group.empty(); });
        for (size_t k : order) {
            const Picture& p = pictures[k];
            // The group starts out empty, so the loose pictures at the front get no heading. A
            // heading is written only where the document changes.
            if (items[p.index].group != group) {
                group = items[p.index].group;
                if (!group.empty()) grid += "<h2>" + html(shownName(group)) + "</h2>\n";
            }
            const ItemResult& r = results[p.index];
            const CatalogueEntry* entry = p.index < entries.size() ? &entries[p.index] : nullptr;
            const bool ok = r.code == FLT_SUCCESS;
            nlohmann::json facts = nlohmann::json::object();
            // With exceptions turned off, malformed text yields a discarded value, which the next
            // line replaces by an empty object. The picture is then shown without facts.
            if (!r.facts.empty()) facts = nlohmann::json::parse(r.facts, nullptr, false);
            if (facts.is_discarded()) facts = nlohmann::json::object();
            nlohmann::json outputs = nlohmann::json::array();
            if (ok && entry != nullptr) {
                for (const std::string& o : entry->outputs) {
                    std::string kind = fs::path(o).extension().string();
                    if (!kind.empty()) kind = kind.substr(1);
                    for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    outputs.push_back({{"kind", kind}, {"href", relative(o)}});
                }
            }
            // Stays empty for a failed picture or one without a thumbnail; the script takes the
            // empty string as false and shows no image.
            const std::string thumbnail =
                ok && entry != nullptr && !entry->thumbnail.empty() ? relative(entry->thumbnail) : "";
            data["pictures"].push_back(
                {{"name", p.name}, {"thumbnail", thumbnail}, {"outputs", outputs}, {"facts", facts}});

            std::string caption = "<span class=\"name\">" + html(p.name) + "</span>";
            std::string figureClass;
            if (ok) {
                // Each part appears only if its fact is present, with the comma added only after
                // an earlier part: "2.50 x 4.00 in, 240 x 384 px", or just "240 x 384 px" when the
                // inches are missing or the width is 0.
                std::string size, kinds;
                if (facts.contains("inches") && facts["inches"].is_array() && facts["inches"].size() == 2 &&
                    facts["inches"][0].is_number() && facts["inches"][0].get<double>() > 0)
                    size = inches(facts["inches"][0].get<double>()) + " x " + inches(facts["inches"][1].get<double>()) +
                        " in";
                if (facts.contains("pixels") && facts["pixels"].is_array() && facts["pixels"].size() == 2)
                    size += (size.empty() ? "" : ", ") + std::to_string(facts["pixels"][0].get<int>()) + " x " +
                        std::to_string(facts["pixels"][1].get<int>()) + " px";
                if (facts.contains("objectsByKind") && facts["objectsByKind"].is_object())
                    for (const auto& [kind, count] : facts["objectsByKind"].items())
                        if (count.is_number() && count.get<int64_t>() > 0)
                            kinds += (kinds.empty() ? "" : ", ") + std::to_string(count.get<int64_t>()) + " " + kind;
                caption +=
                    "<br><span class=\"facts\">" + html(size) + (kinds.empty() ? "" : "<br>" + html(kinds)) + "</span>";
            } else {
                figureClass = " class=\"failed\"";
                const wpg::ResultDescription d = wpg::describeResult(r.code);
                caption += "<br><span class=\"failure\">failed: " + html(d.meaning) +
                    (r.detail.empty() ? "" : " (" + html(r.detail) + ")") + "</span>";
            }
            grid += "<figure" + figureClass + " data-index=\"" + std::to_string(n) + "\" data-name=\"" + html(p.name) +
                "\">";
            // The link has a real target, so it works without the script; with it, the click opens
            // the viewer instead. A picture without a thumbnail links by name to its first output,
            // and a failed one gets no link.
            if (!thumbnail.empty())
                grid += "<a class=\"open\" href=\"" + html(thumbnail) + "\"><img src=\"" + html(thumbnail) +
                    "\" alt=\"" + html(p.name) + "\" loading=\"lazy\"></a>";
            else if (ok && !outputs.empty())
                grid += "<a class=\"open\" href=\"" + html(outputs[0]["href"].get<std::string>()) + "\">" +
                    html(p.name) + "</a>";
            grid += "<figcaption>" + caption + "</figcaption></figure>\n";
            ++n;
        }

        std::string trail = "<nav class=\"path\">";
        {
            // On the page of "a/b", "top" leads to "../../index.html", "a" to "../index.html" and
            // "b" to "index.html": each part climbs one level for every part after it.
            std::vector<std::string> parts;
            for (const fs::path& part : below) parts.push_back(part.string());
            std::string up;
            for (size_t i = 0; i < parts.size(); ++i) up += "../";
            trail += "<a href=\"" + (up.empty() ? std::string("index.html") : up + "index.html") + "\">top</a>";
            for (size_t i = 0; i < parts.size(); ++i) {
                std::string link;
                for (size_t k = i + 1; k < parts.size(); ++k) link += "../";
                trail += " / <a href=\"" + link + "index.html\">" + html(parts[i]) + "</a>";
            }
        }
        trail += "</nav>";

        std::string subfolders;
        for (const std::string& child : folder.children) {
            // The first pass entered every child under this same path, so the lookup finds an
            // existing folder and adds nothing to the map being walked.
            const Folder& c = folders[below / child];
            subfolders += "<li><a href=\"" + url(child) + "/index.html\">" + html(child) + "/</a> " +
                countWords(c.pictureCount, c.failureCount) + "</li>\n";
        }

        const std::string title = below.empty() ? std::string("wpg catalogue") : below.generic_string();
        // The generator line goes ahead of the style and the pictures so that it falls within the
        // part isSomeoneElsesPage reads on the next run, however long the page grows.
        std::string page = std::string("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n") +
            kGeneratorLine + "\n<meta name=\"viewport\" content=\"width=device-width\">\n<title>" + html(title) +
            "</title>\n<style>" + kStyle + "</style></head>\n<body>\n<header><h1>" + html(title) + "</h1>" + trail +
            "<span class=\"counts\">" + countWords(folder.pictureCount, folder.failureCount) +
            "</span><input id=\"search\" type=\"search\" placeholder=\"Find by name\" aria-label=\"Find by name\">"
            "<span id=\"shown\"></span></header>\n";
        if (!subfolders.empty()) page += "<ul class=\"folders\">\n" + subfolders + "</ul>\n";
        page += "<div class=\"grid\">\n" + grid + "</div>\n";
        // The viewer and the JSON must come before the script, which looks both up by id as soon
        // as the browser reaches it.
        page += "<div id=\"viewer\" hidden><div class=\"panel\"></div></div>\n";
        page += "<script type=\"application/json\" id=\"catalogue-data\">" + scriptJson(data) + "</script>\n";
        page += "<script>" + std::string(kScript) + "</script>\n</body></html>\n";

        std::error_code ec;
        fs::create_directories(here, ec);
        OutputFile out;
        const std::string path = (here / "index.html").string();
        // Checked before the output is opened, so a page of the user's is never touched.
        if (isSomeoneElsesPage(path)) {
            // The other pages are still written; this one is the user's.
            if (!error->empty()) *error += "; ";
            *error += path +
                " is a page the catalogue did not write: it is left as it is (give --out-dir a folder "
                "of its own for the catalogue)";
            continue;
        }
        // A failed write ends the run at once and its message replaces those collected so far.
        // Pages already committed stay, the root's among them, since the empty path sorts first in
        // the map.
        if (!out.open(path) || !out.write(page.data(), page.size()) || !out.commit()) {
            *error = "cannot write " + path + ": " + out.error();
            return false;
        }
    }
    // Also false when the only trouble was a page left as it was, although all the others have
    // been written.
    return error->empty();
}

} // namespace wpgtool
