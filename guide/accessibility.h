// What the guide tells assistive technology beyond Qt's defaults: the window `morva` is a frame,
// and the selector is named by its accessible name, as on every other platform, not by its text.
#pragma once

// Installs the guide's accessible interface factory. Call once, after the application object
// exists and before any window is shown; later calls add nothing.
void installAccessibleInterfaces();
