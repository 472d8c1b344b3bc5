// The class identifiers of the module's registered classes, in registry form. Chosen once, here;
// everything that names one of these classes (the bin folders' desktop.ini, registration, the
// desktop namespace entry) takes it from this file.
#pragma once

namespace emberbox {

// The bin's namespace folder (TEmberboxFolder).
inline constexpr char kEmberboxFolderClsid[] = "{C077D8E0-10C3-4A00-9145-BAF67CA05493}";
// The bin icon's context menu (TEmberboxMenu).
inline constexpr char kEmberboxMenuClsid[] = "{CF80DBC5-A7B0-4E32-8925-5F7BB256A799}";
// The file context-menu handler (TShredFileMenu).
inline constexpr char kShredFileMenuClsid[] = "{8A0FB33B-8F21-41AD-8DBA-3978A8F13EFD}";
// The bin icon's property sheet page (TEmberboxProp).
inline constexpr char kEmberboxPropClsid[] = "{FBB294C1-A230-4708-A512-5A7CF84039A7}";

}  // namespace emberbox
