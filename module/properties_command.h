// The bin view's properties command (its Properties item, a double click, the browser's merged
// Properties commands): the properties window for the view's selection. With nothing selected it
// shows the options page, as the host's ShowEmberboxProps does; otherwise the General page of the
// selected file, folder or group, read-only. Each use makes a new window, destroyed once closed.
#pragma once

namespace emberbox::module {

// Installs the command in the view; the module does it when it starts.
void InstallPropertiesCommand();

}  // namespace emberbox::module
