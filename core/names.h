// names.h: the names a row of models goes by in the SVG (one plain, unique group id each) and
// the extensions of model files.
#pragma once

#include <string>
#include <vector>

// The extension of a model path as its reader knows it: ".obj" and ".ms3d" whatever their
// case, else the file's own ("" for none).
std::string modelExtension(const std::string& path);

// The mesh name of each model, which the SVG names its group by: the file name with every
// byte other than letters, digits, '_' and '-' made '_' ("my_house.obj" for "my house.OBJ"),
// its extension as the reader knows it, made unique among the models by "-2", "-3", ...
std::vector<std::string> plainModelNames(const std::vector<std::string>& paths);

// Whether name ends in extension (".obj"), letters compared without regard to case.
bool hasExtension(const std::string& name, const char* extension);
