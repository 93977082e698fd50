// Below everything: includes nothing of the runner.
#pragma once
