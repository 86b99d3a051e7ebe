// All of the sp string, path, file and time helpers.
#pragma once

#include "sp_convert.h"
#include "sp_exe_path.h"
#include "sp_file.h"
#include "sp_path.h"
#include "sp_split.h"
#include "sp_string.h"
#include "sp_time.h"
#include "sp_types.h"
#include "sp_version.h"
#include "sp_wildcard.h"
