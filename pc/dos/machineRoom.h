// What the programs' buffers hold on DOS: DOS's own lengths. (The host's
// machines have a header of this name of their own.)
#pragma once

enum {
    RoomForMenuLine = 120,
    RoomForCommand = 49,
    RoomForMenuFile = 8192,
    RoomForFileName = 127,     // the shell's names: DOS's longest path
    RoomForMenuFileName = 69   // KESTRIL's menu file, its backup and scratch names beside it
};
