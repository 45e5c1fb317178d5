#pragma once

// Render mode's start: TAMBER_RENDER names the folder. Sets up the offscreen platform at four
// device pixels per point, with private configuration, cache and state folders so that nothing
// of the user's is read or written, draws every scene and returns the exit status. Runs before
// any window, network, tray, bus name or log exists, and creates none.
int renderMain(int argc, char** argv);
