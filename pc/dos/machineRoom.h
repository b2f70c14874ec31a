// What the programs' buffers hold on DOS: DOS's own lengths. (The host's
// machines have a header of this name of their own.)
#pragma once

enum { RoomForMenuLine = 120, RoomForCommand = 49, RoomForMenuFile = 8192 };
