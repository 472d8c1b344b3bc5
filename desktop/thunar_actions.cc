/*
 * Edits Thunar's actions file as text. ScanActions walks the XML once with a stack of open
 * elements and records the byte spans of top-level <action> elements whose direct <unique-id>
 * child matches, along with where the root closes or where an empty "<actions/>" root sits.
 * FindThunarAction, PutThunarAction and RemoveThunarAction each scan afresh, then splice the
 * original text around those spans, so bytes outside them are copied unchanged. WholeLines widens
 * a span to its whole line when it is cut, and ThunarAction with Escaped builds the element that
 * goes in. A failed scan fills `error` and leaves the output untouched.
 */
#include "desktop/thunar_actions.h"

#include <vector>

namespace emberbox::desktop {

namespace {

// A half-open byte range [begin, end) into the scanned text.
struct Span {
  size_t begin = 0, end = 0;
};

// What of an actions file an edit needs: the actions of one unique id, and where the root closes.
struct Scan {
  // Spans run from the '<' of an <action> start tag to just past its end tag's '>'. They are in
  // document order, so each starts after the one before it ends.
  std::vector<Span> ours;
  // Stays npos when the root is written "<actions/>". It is set when the stack empties, which only
  // the root's end tag does.
  size_t root_close = std::string_view::npos;  // offset of "</actions>"
  Span empty_root;                             // "<actions/>", when the root is written so
  bool root_empty = false;
};

// Names end at whitespace, '/', '>' or NUL, so "<actions/>" yields "actions" and "</action >"
// yields "action". Every other character, quotes included, counts as part of the name.
bool IsNameChar(char c) {
  return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '\0');
}

// Strips only ASCII blanks, so a unique id written " other " compares as "other".
std::string_view Trim(std::string_view text) {
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Finds the end of a tag that starts at `at`: the offset just after its '>', quoted values skipped.
size_t TagEnd(std::string_view text, size_t at) {
  char quote = 0;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes only the same quote ends them, so the '>' in a='x>y' is not the tag's end.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '<') {
      return std::string_view::npos;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The end of "<!DOCTYPE ...>": brackets of the internal subset nest, quotes and comments are skipped.
size_t DoctypeEnd(std::string_view text, size_t at) {
  // Called with `at` just past "<!", so that "<!" is not read as a comment opener.
  int depth = 0;
  char quote = 0;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    // Quotes are tested first, so a "<!--", a bracket or a '>' inside an entity's quoted value is
    // plain text.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (text.compare(i, 4, "<!--") == 0) {
      const size_t close = text.find("-->", i + 4);
      if (close == std::string_view::npos) return close;
      // Lands on the '>' of "-->". The loop's increment then steps past it, so that '>' does not
      // end the declaration.
      i = close + 2;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Each '<' outside a skipped construct begins a start or end tag. Start tags that are not
// self-closing are pushed, and an end tag must match the top of the stack. The stack's size gives
// the depth: the root is the only entry at depth 1, so an <action> closing with one entry left is
// a child of the root.
bool ScanActions(std::string_view text, std::string_view unique_id, Scan* scan, std::string* error) {
  struct Open {
    std::string_view name;
    size_t begin;        // offset of its '<'
    size_t content = 0;  // offset just after its start tag
  };
  std::vector<Open> stack;
  bool root_seen = false;
  // Set when the current top-level <action> has a matching <unique-id> child, and cleared as that
  // action closes.
  bool action_ours = false;
  size_t at = 0;
  // Errors give the offset of the '<' that began the bad construct. In
  // "<actions>\n<action>\n</actions>", the end tag that closes nothing is at byte 19.
  auto fail = [&](const char* why) {
    *error = std::string(why) + " (at byte " + std::to_string(at) + ")";
    return false;
  };
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = text.substr(at);
    size_t end;
    if (rest.starts_with("<!--")) {
      end = text.find("-->", at + 4);
      if (end == std::string_view::npos) return fail("a comment without its end");
      at = end + 3;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      // CDATA outside the root is refused. Inside the root it is skipped, so markup within it is
      // never read as tags.
      if (stack.empty()) return fail("character data outside the root");
      end = text.find("]]>", at + 9);
      if (end == std::string_view::npos) return fail("a CDATA section without its end");
      at = end + 3;
      continue;
    }
    if (rest.starts_with("<?")) {
      end = text.find("?>", at + 2);
      if (end == std::string_view::npos) return fail("a processing instruction without its end");
      at = end + 2;
      continue;
    }
    if (rest.starts_with("<!")) {
      // A document type is allowed only before the root. Any other "<!" form, such as a bare
      // "<!ELEMENT", is refused.
      if (root_seen || !rest.starts_with("<!DOCTYPE")) return fail("a declaration out of place");
      end = DoctypeEnd(text, at + 2);
      if (end == std::string_view::npos) return fail("a document type without its end");
      at = end;
      continue;
    }
    // Scanning starts at at+1 so the tag's own '<' is not taken for the start of another tag.
    end = TagEnd(text, at + 1);
    if (end == std::string_view::npos) return fail("a tag without its end");
    if (rest.starts_with("</")) {
      size_t name_end = at + 2;
      while (name_end < end && IsNameChar(text[name_end])) ++name_end;
      const std::string_view name = text.substr(at + 2, name_end - at - 2);
      if (stack.empty() || stack.back().name != name) return fail("an end tag that closes no open element");
      const Open open = stack.back();
      stack.pop_back();
      // Matches only a <unique-id> directly inside an <action> that is directly inside the root.
      // The comparison is on its raw bytes after trimming, so an id written with entities would
      // not match.
      if (stack.size() == 2 && name == "unique-id" && stack.back().name == "action" &&
          Trim(text.substr(open.content, at - open.content)) == unique_id) {
        action_ours = true;
      }
      if (stack.size() == 1 && name == "action") {
        if (action_ours) scan->ours.push_back({open.begin, end});
        action_ours = false;
      }
      if (stack.empty()) scan->root_close = at;
      at = end;
      continue;
    }
    size_t name_end = at + 1;
    while (name_end < end && IsNameChar(text[name_end])) ++name_end;
    const std::string_view name = text.substr(at + 1, name_end - at - 1);
    if (name.empty()) return fail("a tag without a name");
    // Here end is at least at+2, so end-2 lies within the tag. Both "<a/>" and "<a />" count as
    // self-closing.
    const bool self_closing = text[end - 2] == '/';
    if (stack.empty()) {
      if (root_seen) return fail("a second root element");
      if (name != "actions") return fail("the root element is not <actions>");
      root_seen = true;
      if (self_closing) {
        scan->root_empty = true;
        scan->empty_root = {at, end};
      }
    }
    // Self-closing elements never enter the stack, so they cannot hold a unique id. A self-closing
    // root leaves root_close at npos.
    if (!self_closing) stack.push_back({name, at, end});
    at = end;
  }
  if (!root_seen) {
    *error = "no <actions> element";
    return false;
  }
  // The innermost element still open is the one named, so "<actions>\n<action>" reports <action>.
  if (!stack.empty()) {
    *error = "<" + std::string(stack.back().name) + "> is never closed";
    return false;
  }
  return true;
}

// Replaces &, <, > and double quotes with entities. Apostrophes pass through, so 'a"b' becomes
// 'a&quot;b'.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The span of an action widened to its whole line: the indent before it and the line break after it,
// when nothing else shares the line.
Span WholeLines(std::string_view text, Span span) {
  // Walks back over spaces and tabs. The span is widened only if that walk reaches the file's
  // start or a line break and the span is followed by \n or \r\n; otherwise it comes back
  // unchanged. For "\n  <action>…</action>\n", both the two-space indent and the trailing break go
  // with it.
  size_t begin = span.begin;
  while (begin > 0 && (text[begin - 1] == ' ' || text[begin - 1] == '\t')) --begin;
  if (begin > 0 && text[begin - 1] != '\n') return span;
  size_t end = span.end;
  // \r\n is tested before \n, so a CRLF line loses both bytes.
  if (text.compare(end, 2, "\r\n") == 0) {
    end += 2;
  } else if (end < text.size() && text[end] == '\n') {
    end += 1;
  } else {
    return span;
  }
  return {begin, end};
}

}  // namespace

// The result has no trailing line break. PutThunarAction and NewThunarActions add the breaks
// around it.
std::string ThunarAction(std::string_view unique_id, std::string_view name, std::string_view description,
                         std::string_view icon, std::string_view command) {
  std::string out = "<action>\n";
  out += "\t<icon>" + Escaped(icon) + "</icon>\n";
  out += "\t<name>" + Escaped(name) + "</name>\n";
  out += "\t<submenu></submenu>\n";
  out += "\t<unique-id>" + Escaped(unique_id) + "</unique-id>\n";
  out += "\t<command>" + Escaped(command) + "</command>\n";
  out += "\t<description>" + Escaped(description) + "</description>\n";
  out += "\t<range></range>\n";
  out += "\t<patterns>*</patterns>\n";
  for (const char* kind : {"directories", "audio-files", "image-files", "other-files", "text-files", "video-files"}) {
    out += "\t<" + std::string(kind) + "/>\n";
  }
  out += "</action>";
  return out;
}

std::string NewThunarActions(std::string_view action) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + std::string(action) + "\n</actions>\n";
}

bool FindThunarAction(std::string_view text, std::string_view unique_id, bool* found, std::string* error) {
  Scan scan;
  if (!ScanActions(text, unique_id, &scan, error)) return false;
  *found = !scan.ours.empty();
  return true;
}

bool PutThunarAction(std::string_view text, std::string_view unique_id, std::string_view action, std::string* out,
                     std::string* error) {
  Scan scan;
  if (!ScanActions(text, unique_id, &scan, error)) return false;
  // `out` is cleared only after a successful scan, so on failure it keeps what it held.
  out->clear();
  // A self-closing root cannot hold an action, so it is rewritten as a start tag and an end tag
  // with the action between. For example, "<actions/>\n" becomes "<actions>\nA\n</actions>\n".
  if (scan.root_empty) {
    *out = std::string(text.substr(0, scan.empty_root.begin)) + "<actions>\n" + std::string(action) + "\n</actions>" +
           std::string(text.substr(scan.empty_root.end));
    return true;
  }
  if (scan.ours.empty()) {
    // At the end of <actions>, on a line of its own.
    const size_t at = scan.root_close;
    std::string before(text.substr(0, at));
    size_t indent = before.size();
    while (indent > 0 && (before[indent - 1] == ' ' || before[indent - 1] == '\t')) --indent;
    // For "<actions>\n  </actions>", the result is "<actions>\nA\n  </actions>": the action takes
    // the indent's place, and the indent moves after the action's "\n", which is "\n" even in a
    // CRLF file. When something precedes "</actions>" on its line, as in "<actions></actions>",
    // the action gets breaks on both sides.
    if (indent == 0 || before[indent - 1] == '\n') {
      // "</actions>" starts its line: the action goes on the line before it.
      *out =
          before.substr(0, indent) + std::string(action) + "\n" + before.substr(indent) + std::string(text.substr(at));
    } else {
      *out = before + "\n" + std::string(action) + "\n" + std::string(text.substr(at));
    }
    return true;
  }
  size_t from = 0;
  for (size_t i = 0; i < scan.ours.size(); ++i) {
    // The first match is replaced where it stands, keeping its line's indent and break. Later
    // matches are cut with their whole lines so no blank line stays behind. Because spans are
    // ordered and do not overlap, `from` never passes a span's start.
    const Span span = i == 0 ? scan.ours[i] : WholeLines(text, scan.ours[i]);
    *out += text.substr(from, span.begin - from);
    if (i == 0) *out += action;
    from = span.end;
  }
  *out += text.substr(from);
  return true;
}

bool RemoveThunarAction(std::string_view text, std::string_view unique_id, std::string* out, bool* removed,
                        std::string* error) {
  Scan scan;
  if (!ScanActions(text, unique_id, &scan, error)) return false;
  out->clear();
  size_t from = 0;
  // Each match is cut with its indent and line break when it has its lines alone. Removing what
  // PutThunarAction appended therefore gives back the file byte for byte. With no match, the
  // output equals the input.
  for (const Span& ours : scan.ours) {
    const Span span = WholeLines(text, ours);
    *out += text.substr(from, span.begin - from);
    from = span.end;
  }
  *out += text.substr(from);
  *removed = !scan.ours.empty();
  return true;
}

}  // namespace emberbox::desktop
