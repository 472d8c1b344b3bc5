// Thunar's custom actions file "uca.xml", edited the way a careful hand would: one action of ours is
// found, put in or taken out by its <unique-id>, and every other byte of the file stays as it was
// (the user's actions, comments, entities, the declaration, blank space, text in any encoding).
//
// The file is read as XML far enough to know where each element starts and ends: comments, CDATA
// sections, processing instructions, the document type (with its internal subset) and quoted
// attribute values are skipped over as units, so nothing in them is taken for an element. The root must
// be <actions>; a file whose tags do not nest, or that ends inside a construct, is not edited.
//
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace emberbox::desktop {

// An <action> element, one per line, with its text escaped for XML: it shows `name` for any file or
// folder and runs `command` on the selection (Thunar expands %F).
std::string ThunarAction(std::string_view unique_id, std::string_view name, std::string_view description,
                         std::string_view icon, std::string_view command);

// The file Thunar would start from: the declaration, and <actions> holding `action` alone.
std::string NewThunarActions(std::string_view action);

// Whether the file holds an action with this unique id. False with a reason when it is not a well-formed
// actions file.
bool FindThunarAction(std::string_view text, std::string_view unique_id, bool* found, std::string* error);

// The file with `action` in place of every action with this unique id (at the first one's place; the
// others go), or added at the end of <actions> when there is none.
bool PutThunarAction(std::string_view text, std::string_view unique_id, std::string_view action, std::string* out,
                     std::string* error);

// The file without the actions of this unique id, each with its line's indent and line break.
bool RemoveThunarAction(std::string_view text, std::string_view unique_id, std::string* out, bool* removed,
                        std::string* error);

}  // namespace emberbox::desktop
