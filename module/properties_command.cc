/*
 * Puts ShowProperties into the bin view as its properties command. It describes the view's
 * selection, then either shows the options window or fills the General page of a fresh properties
 * window from that description and shows it modally.
 */
#include "module/properties_command.h"

#include <vector>

#include "platform/shell/image_list.h"
#include "settings/properties_window.h"
#include "view/item_properties.h"
#include "view/view_form.h"

namespace emberbox::module {

namespace {

void ShowProperties(view::TView& form) {
  const std::vector<view::BinRow> rows = form.SelectedRows();
  // selected points into rows, so rows must stay alive while DescribeSelection reads them.
  std::vector<const view::BinRow*> selected;
  for (const view::BinRow& row : rows) selected.push_back(&row);
  const view::GeneralPage page = view::DescribeSelection(selected);

  settings::TFMProps window;
  if (page.kind == view::SelectionKind::kOptions) {
    settings::ShowEmberboxProps(&window);
    return;
  }
  // The options tab is hidden, leaving the General page.
  window.TSEmberbox.SetVisible(false);
  window.SetActivePage(window.TSGeneral);
  // A negative icon index leaves the picture unset.
  if (page.icon_index >= 0) window.IIcon.SetPicture(platform::SystemIconName(page.icon_index));
  window.LFileName.SetCaption(page.file_name);
  const std::pair<const char*, const std::string*> texts[] = {
      {"LType", &page.type},         {"LFolder", &page.folder},   {"LSize", &page.size},
      {"LContain", &page.contains},  {"LMSDOS", &page.msdos},     {"LCreated", &page.created},
      {"LChanged", &page.changed},   {"LOpened", &page.opened},
  };
  for (const auto& [label, text] : texts) window[label].SetCaption(*text);
  // The contents label and its caption are shown or hidden together.
  window["Label4"].SetVisible(page.show_contains);
  window["LContain"].SetVisible(page.show_contains);
  window["CBReadonly"].SetChecked(page.read_only);
  window["CBArchive"].SetChecked(page.archive);
  window["CBHidden"].SetChecked(page.hidden);
  window["CBSystem"].SetChecked(page.system);
  window.SetCaption(page.caption);
  // Apply starts disabled, as the page only shows what it describes.
  window.BApply.SetEnabled(false);
  window.ShowModal();
}

}  // namespace

void InstallPropertiesCommand() { view::SetPropertiesCommand(ShowProperties); }

}  // namespace emberbox::module
