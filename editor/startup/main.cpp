// zelta: the Mirla editor.
#include "editor/startup/editor_program.h"

int main(int argc, char** argv) {
    return zelta::app::RunEditor(argc, argv);
}
