// What the programs' buffers hold on a host: more than DOS needs, for a
// Linux terminal's menu lines of up to 1,024 bytes, commands of up to 255
// characters, the menu files they make and paths as long as Linux's. The
// virtual PC keeps DOS's lengths except where names keep their case (a
// Linux terminal). (DOS has a header of this name of its own.)
#pragma once

enum {
    RoomForMenuLine = 1024,
    RoomForCommand = 255,
    RoomForMenuFile = 30000,
    RoomForFileName = 4095 + 2,       // PATH_MAX less its NUL, and the drive a path from / gets
    RoomForMenuFileName = 4095 - 16   // room for a backup's or a scratch file's name beside it
};
