// obj_reference_absent.cpp: no reference OBJ reader in this build.
#include "bench/obj_reference.h"

bool haveReferenceObjReader() {
    return false;
}

const char* referenceObjReaderName() {
    return "";
}

long referenceObjRead(const char*) {
    return -1;
}
