// commands.h: the key and mouse commands, polled once per frame.
#pragma once

void applyCommands();
