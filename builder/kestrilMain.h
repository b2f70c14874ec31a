// The builder's entry point, for the hosts that start it.
#pragma once

int kestrilMain(int argc, const char* const* argv);
