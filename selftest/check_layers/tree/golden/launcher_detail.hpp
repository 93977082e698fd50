// Internal to the toolkit: not installed.
#pragma once
