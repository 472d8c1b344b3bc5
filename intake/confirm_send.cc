/*
 * Builds the question asked before a send and asks it: SendQuestionFor picks caption and text from
 * the number of items, the mapped or displayed name of a single item, and whether that item is an
 * existing folder. ConfirmSend puts the pair into a TFMConfDelete built from the fixed layout
 * below and shows it modally.
 */
#include "intake/confirm_send.h"

#include "store/bin_folders.h"
#include "store/index_file.h"
#include "store/shred_item.h"

namespace emberbox::intake {

namespace {

using enum platform::ui::ControlKind;

// TFMConfDelete's constructor looks its controls up by these names, so a name changed here must
// change there too; the Yes and No buttons end the modal loop with mrYes and mrNo.
constexpr platform::ui::ControlLayout kControls[] = {
    {kImage, "Image1", {17, 13, 34, 40}, "", {.picture = "user-trash-full"}},
    {kLabel, "LCaption", {62, 16, 360, 63}, "", {.auto_size = false}},
    {kButton, "BOK", {258, 94, 81, 27}, "&Yes", {.modal_result = platform::ui::mrYes, .is_default = true}},
    {kButton, "BCancel", {349, 94, 81, 27}, "&No", {.modal_result = platform::ui::mrNo, .is_cancel = true}},
};

constexpr platform::ui::FormLayout kLayout{"TFMConfDelete", "Confirm Folder Delete", 443, 131, kControls};

}  // namespace

TFMConfDelete::TFMConfDelete()
    : Form(kLayout), LCaption((*this)["LCaption"]), BOK((*this)["BOK"]), BCancel((*this)["BCancel"]) {}

SendQuestion SendQuestionFor(const std::vector<std::string>& items, const std::vector<std::string>& names) {
  // Any count but one, also zero, gets the several-items question with the count written out.
  if (items.size() != 1) {
    return {"Send multiple items to Emberbox?",
            "Send " + std::to_string(items.size()) + " selected items to the Emberbox?"};
  }
  // A mapped name that trims to nothing, such as "  ", falls back to the path's display name, so
  // "C:\RECYCLED\DC1.txt" is shown as 'DC1.txt'.
  std::string shown = names.empty() ? "" : store::TrimPath(names[0]);
  if (shown.empty()) shown = store::TrimPath(store::DisplayNameOf(items[0]));
  // A folder is asked about as a folder; anything else, also a path that vanished, as a file.
  if (store::FolderExists(items[0])) {
    return {"Confirm Folder Delete",
            "Are you sure you want to remove the folder '" + shown + "' and move all its contents to the Emberbox?"};
  }
  return {"Send to Emberbox?", "Are you sure you want to send '" + shown + "' to the Emberbox?"};
}

bool ConfirmSend(const std::vector<std::string>& items, const std::vector<std::string>& names) {
  SendQuestion question = SendQuestionFor(items, names);
  TFMConfDelete dialog;
  dialog.SetCaption(question.caption);
  dialog.LCaption.SetCaption(question.text);
  // Every other result, also a dialog closed without an answer, counts as No.
  return dialog.ShowModal() == platform::ui::mrYes;
}

}  // namespace emberbox::intake
