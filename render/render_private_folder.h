// render_private_folder.h: qmvector-render's folder of its own, where the viewer core finds its
// config.txt, its scene file and the models under plain one-word names, and the list of every
// path the program makes, so that each way out removes what it made.
#pragma once

#include <string>

// Creates a new folder "qmvector-render-PID-XXXXXX", for its owner only, under $TMPDIR (or
// /tmp when $TMPDIR's path holds a blank or a backslash), first removing the folders so named
// of runs whose process is gone; 0 with reason set when it cannot.
int makePrivateFolder(std::string& folder, std::string& reason);

// A model as the scene file names it, and as the user named it.
struct ModelName {
    std::string sceneName;   // one word: the private folder's "m0/house.obj", whole
    std::string givenFolder; // the folder part of the path as given, "" or ending in '/'
    std::string givenBase;   // the file name as given: "my house.OBJ"
    std::string linkBase;    // the name the scene file uses: "my_house.obj"
};

// Makes model index reachable from the private folder under a plain name. A file name that
// is one word of plain letters, digits, '_' and '-' with a lower-case extension is reached
// through "mINDEX", a link to its folder, so its MTL file and textures are found beside it
// whatever their names; any other name gets a link of a plain name in a folder "mINDEX" of
// its own, beside links to every entry of its folder. The plain name also becomes the SVG
// group id, so it is made unique among the models. 0 with reason set when a link cannot be
// made.
int linkModel(const std::string& folder, int index, const std::string& givenPath,
              const std::string& extension, ModelName& name, std::string& reason);

// The path a message names, as the user knows it: a path below the private folder becomes
// the path of the user's file it stands for. Serves setReportPathMap.
std::string userPathOf(const std::string& hostPath);

// Writes a whole file below the private folder; 0 with reason set.
int writePrivateFile(const std::string& path, const std::string& text, std::string& reason);

// The list of paths to remove: files and links, and folders (removed once empty, after what
// they hold). Paths are removed in the reverse order of keeping.
void keepPath(const std::string& path, bool isFolder);
void forgetPath(const std::string& path);
void removeKeptPaths();
