#pragma once
// The trace model and its post-processors (see the headers beside this one).
