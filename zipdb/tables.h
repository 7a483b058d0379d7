#pragma once
// Chief header of the zip database: layouts, record buffers, text comparison, the engine.
#include "zipdb/Engine.h"
#include "zipdb/Layout.h"
#include "zipdb/Record.h"
#include "zipdb/TextCompare.h"
