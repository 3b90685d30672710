#pragma once
// Mesa's software renderer makes one rasteriser thread per core the process
// may use, shared by every OpenGL view, and each of them wakes for every
// frame the wallpaper draws on each screen: on a 15-core machine the threads'
// waking cost more than the drawing. The program's views are small, so two
// threads draw them as fast; a count the user set is kept. Hardware drivers
// ignore the setting.
//
// Thread: capSoftwareRasteriserThreads first in main, before other threads
// run; the rest on any thread.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

namespace Orvanta {

// Sets LP_NUM_THREADS to at most two (none on one core) unless it is set.
void capSoftwareRasteriserThreads();

// The environment a child process gets: the program's own without the cap
// set above, so the programs it starts keep the renderer's default.
QProcessEnvironment childProcessEnvironment();

// QProcess::startDetached(program, arguments) with childProcessEnvironment().
bool startDetachedChild(const QString& program, const QStringList& arguments);

// environ without the cap, for posix_spawn; the strings are environ's own.
std::vector<char*> childProcessEnvironmentPointers();

}  // namespace Orvanta
