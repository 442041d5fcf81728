#pragma once
// still to come
