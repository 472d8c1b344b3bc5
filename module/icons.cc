// The library's icons: 101 the empty bin, 102 the full bin, 110 the bin's mark for dialogs.
#include "platform/shell/module_resources.h"

// Builds the library's icon resources from inline SVG, one per id on a 32 by 32 view box; 101 and
// 102 are the ids the folder's registration names for the bin's empty and full states. Both bins
// share the same body, rim and handle, so they line up when the icon is switched.
EMBERBOX_ICON_RESOURCE(101, R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">
  <path d="M9 9h14l-1.6 19.2a1.6 1.6 0 0 1-1.6 1.5h-7.6a1.6 1.6 0 0 1-1.6-1.5z" fill="#d9dde3" stroke="#4a5260" stroke-width="1.2"/>
  <rect x="7" y="6.5" width="18" height="2.8" rx="1" fill="#8a93a3" stroke="#4a5260" stroke-width="1"/>
  <path d="M13 4h6v2.5h-6z" fill="none" stroke="#4a5260" stroke-width="1.2"/>
  <path d="M13 12.5v13M16 12.5v13M19 12.5v13" stroke="#9aa2b1" stroke-width="1.1"/>
</svg>)svg");

// Drawn like 101, but with orange and yellow shapes filling the body in place of its three
// stripes.
EMBERBOX_ICON_RESOURCE(102, R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">
  <path d="M9 9h14l-1.6 19.2a1.6 1.6 0 0 1-1.6 1.5h-7.6a1.6 1.6 0 0 1-1.6-1.5z" fill="#d9dde3" stroke="#4a5260" stroke-width="1.2"/>
  <path d="M10.5 13c2-3 4-1 5.5-4 1.2 2.6 3.6 1.8 5.5 4.4l-.5 6.6H11z" fill="#f2a33a" stroke="#b5651d" stroke-width="1"/>
  <path d="M14 17.5c.8-1.8 2-1.6 2.4-3.2.9 1.4 2 1.5 1.9 3.4" fill="#ffd36b"/>
  <rect x="7" y="6.5" width="18" height="2.8" rx="1" fill="#8a93a3" stroke="#4a5260" stroke-width="1"/>
  <path d="M13 4h6v2.5h-6z" fill="none" stroke="#4a5260" stroke-width="1.2"/>
</svg>)svg");

// A dark circle holding the same orange and yellow shapes.
EMBERBOX_ICON_RESOURCE(110, R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">
  <circle cx="16" cy="16" r="14" fill="#3b4250"/>
  <path d="M16 6c1.8 4.5 7 6.5 7 12a7 7 0 0 1-14 0c0-3.2 1.8-4.8 3.2-6.6.4 2.2 1.4 3.2 2.6 3.6C14 11.5 14.6 8.6 16 6z" fill="#f2a33a"/>
  <path d="M16 15.5c1 2 3.2 2.8 3.2 5a3.2 3.2 0 0 1-6.4 0c0-1.6 1.3-2.6 3.2-5z" fill="#ffd36b"/>
</svg>)svg");
