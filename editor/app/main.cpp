// zelta: the Mirla editor.
#include "editor/app/editor_program.h"

int main(int argc, char** argv) {
    return zelta::app::RunEditor(argc, argv);
}
