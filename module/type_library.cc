// The library's type library: no type descriptions, only the server's name and help string.
#include "platform/com/type_library.h"

EMBERBOX_TYPELIB_RESOURCE(1, "name=Emberbox\n"
                             "help=Shredder Library\n"
                             "libid={0A32393B-E114-4B0F-B30F-194853064784}\n"
                             "version=1.0\n");
