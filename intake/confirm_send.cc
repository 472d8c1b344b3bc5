#include "intake/confirm_send.h"

#include "store/bin_folders.h"
#include "store/index_file.h"
#include "store/shred_item.h"

namespace emberbox::intake {

using platform::ui::Bounds;
using platform::ui::ControlKind;

namespace {

platform::ui::Control& Build(platform::ui::Form& form) {
  form.font = {8, 0, false};
  form.Add(ControlKind::kImage, "Image1", Bounds{17, 13, 34, 40});
  platform::ui::Control* question = form.Add(ControlKind::kLabel, "LCaption", Bounds{62, 16, 360, 63});
  question->auto_size = false;
  platform::ui::Control* yes = form.Add(ControlKind::kButton, "BOK", Bounds{258, 94, 81, 27}, "&Yes");
  yes->is_default = true;
  yes->modal_result = platform::ui::mrYes;
  platform::ui::Control* no = form.Add(ControlKind::kButton, "BCancel", Bounds{349, 94, 81, 27}, "&No");
  no->is_cancel = true;
  no->modal_result = platform::ui::mrNo;
  return *question;
}

}  // namespace

TFMConfDelete::TFMConfDelete()
    : Form("TFMConfDelete", "Confirm Folder Delete", 443, 131),
      LCaption(Build(*this)),
      BOK((*this)["BOK"]),
      BCancel((*this)["BCancel"]) {}

SendQuestion SendQuestionFor(const std::vector<std::string>& items, const std::vector<std::string>& names) {
  if (items.size() != 1) {
    return {"Send multiple items to Emberbox?",
            "Send " + std::to_string(items.size()) + " selected items to the Emberbox?"};
  }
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
  return dialog.ShowModal() == platform::ui::mrYes;
}

}  // namespace emberbox::intake
