# Wraps CMake. `make` builds, `make test` runs every test, `make run` shows the example transcript.
# `make check` runs what CI runs beyond `make test`; `make bench` measures throughput.

BUILD ?= build
# The recursive calls, and those that cmake makes, say nothing of the folders they enter.
MAKEFLAGS += --no-print-directory
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all test run install package check check-install check-package check-reproducible \
	check-asan check-m32 check-clang check-valgrind check-fuzz check-man check-bench-patches bench \
	clean

all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: all
	$(BUILD)/ccsim examples/demo.txt

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# 32-bit x86, where long has 32 bits: the build that is tested and packaged for i386.
M32 = -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_C_FLAGS=-m32
# A shell test that the program $(1) is an ELF file of 32-bit class.
elf32 = test "$$(od -An -tx1 -j4 -N1 $(1))" = ' 01'

# Debian packages for amd64 and i386, an RPM package for x86_64 and a tarball, each with the
# program, its manual page, its copyright and its change log, in $(BUILD); the i386 program is
# built in $(BUILD)/i386. What the packaging needs is checked first.
package:
	@packaging/prerequisites
	$(MAKE) all
	cd $(BUILD) && cpack
	cmake -S . -B $(BUILD)/i386 $(M32) -DCCSIM_UNIT_TESTS=OFF -DCCSIM_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)/i386 -j $(JOBS) --target ccsim docs
	cd $(BUILD)/i386 && cpack -G DEB
	cp $(BUILD)/i386/ccsim_*_i386.deb $(BUILD)/

check: check-man check-install check-package check-reproducible check-asan check-m32 check-clang \
	check-valgrind check-fuzz check-bench-patches

# Every unit test and end-to-end case with AddressSanitizer and UndefinedBehaviorSanitizer.
check-asan:
	cmake -S . -B build-asan -DCCSIM_SANITIZE=ON -DCCSIM_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# Every test on 32-bit x86, where long has 32 bits, with GoogleTest built from its sources.
GTEST_SOURCE ?= /usr/src/googletest
check-m32:
	cmake -S . -B build-m32 $(M32) -DCCSIM_GTEST_SOURCE=$(GTEST_SOURCE) -DCCSIM_BENCH=OFF \
		$(CMAKE_FLAGS)
	cmake --build build-m32 -j $(JOBS)
	$(call elf32,build-m32/ccsim)
	cd build-m32 && ctest --output-on-failure -j $(JOBS)

# Every test built with clang++, optimised across units as the default build is.
check-clang:
	CXX=clang++ cmake -S . -B build-clang -DCCSIM_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-clang -j $(JOBS)
	cd build-clang && ctest --output-on-failure -j $(JOBS)

# The end-to-end cases under valgrind memcheck: no error and no leak of any kind.
VALGRIND = valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
	--errors-for-leak-kinds=all --suppressions=$(CURDIR)/tests/valgrind.supp
check-valgrind: all
	cd $(BUILD) && CCSIM_WRAPPER="$(VALGRIND)" ctest --output-on-failure -j $(JOBS) -R '^e2e\.'

# Each fuzz target for FUZZ_SECONDS, with the sanitizers, from the committed corpus.
check-fuzz:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCCSIM_FUZZ=ON -DCCSIM_SANITIZE=ON \
		-DCCSIM_UNIT_TESTS=OFF -DCCSIM_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run build-fuzz $(FUZZ_SECONDS)

# `make install` puts the program, its manual page and its copyright under the prefix, and the
# program installed runs.
check-install: all
	rm -rf $(BUILD)/staging
	$(MAKE) install PREFIX=$(CURDIR)/$(BUILD)/staging >/dev/null
	test -x $(BUILD)/staging/bin/ccsim && test -f $(BUILD)/staging/share/man/man1/ccsim.1.gz \
	  && test -f $(BUILD)/staging/share/doc/ccsim/copyright
	echo 'REG 1' | $(BUILD)/staging/bin/ccsim | grep -qx 'OperMaint output from 0, message: REG OK'

# What each package holds runs the example as its transcript says, the i386 one with the 32-bit
# program, and its manual page renders; lintian and rpmlint find no error or warning.
UNPACKED = $(BUILD)/unpacked
check-package: package
	rm -rf $(UNPACKED) && mkdir -p $(UNPACKED)/amd64 $(UNPACKED)/i386 $(UNPACKED)/tgz $(UNPACKED)/rpm
	for arch in amd64 i386; do dpkg-deb -x $(BUILD)/ccsim_*_$$arch.deb $(UNPACKED)/$$arch; done
	tar -xzf $(BUILD)/ccsim-*.tar.gz -C $(UNPACKED)/tgz --strip-components=1
	cat $(BUILD)/ccsim-*.x86_64.rpm | rpm2archive - | tar -xzf - -C $(UNPACKED)/rpm
	$(call elf32,$(UNPACKED)/i386/usr/bin/ccsim)
	dpkg-deb -f $(BUILD)/ccsim_*_i386.deb Architecture Depends | tr '\n' ' ' \
		| grep -Eq '^Architecture: i386 Depends: libc6 \(>= [0-9.]+\) $$'
	rpm -qp --requires $(BUILD)/ccsim-*.x86_64.rpm | grep -q '^libc\.so\.6(GLIBC_[0-9.]*)(64bit)$$'
	cd $(UNPACKED) && test "$$(cd amd64 && find . ! -path './usr/share/lintian*' | sort)" = \
		"$$(cd rpm && find . | sort)"
	for root in $(UNPACKED)/amd64/usr $(UNPACKED)/i386/usr $(UNPACKED)/tgz $(UNPACKED)/rpm/usr; do \
	  $$root/bin/ccsim examples/demo.txt 2>&1 | cmp - examples/demo.transcript || exit 1; \
	  man -l $$root/share/man/man1/ccsim.1.gz | grep -q '^SYNOPSIS' || exit 1; \
	done
	for deb in $(BUILD)/ccsim_*_amd64.deb $(BUILD)/ccsim_*_i386.deb; do \
	  tags=$$(lintian --allow-root -I $$deb) || { echo "$$tags"; exit 1; }; \
	  if echo "$$tags" | grep -Eq '^[EW]: |hardening-'; then echo "$$tags"; exit 1; fi; \
	done
	rpmlint -c packaging/rpmlint.toml $(BUILD)/ccsim-*.x86_64.rpm
	echo "the four packages run the example and render the manual page; lintian and rpmlint find nothing"

# The same commit cloned with git into one folder and exported without git into another, each
# packaged there, gives the same bytes: neither the folder, nor git, nor the time of checkout
# shows in the packages.
REPRO = $(BUILD)/reproducible
check-reproducible:
	rm -rf $(REPRO) && mkdir -p $(REPRO)/another/export
	git clone -q --depth 1 file://$(CURDIR) $(REPRO)/clone
	git archive HEAD | tar -x -C $(REPRO)/another/export
	for tree in $(REPRO)/clone $(REPRO)/another/export; do \
	  $(MAKE) -C $$tree package CMAKE_FLAGS="$(CMAKE_FLAGS) -DCCSIM_UNIT_TESTS=OFF -DCCSIM_BENCH=OFF" \
	    >$$tree.log 2>&1 || { tail -20 $$tree.log; exit 1; }; \
	done
	cd $(REPRO)/clone/build && for f in ccsim_*_amd64.deb ccsim_*_i386.deb ccsim-*.tar.gz \
	    ccsim-*.x86_64.rpm; do \
	  cmp $$f $(abspath $(REPRO))/another/export/build/$$f || exit 1; \
	done
	echo "a clone and an export in two folders made the same packages"

check-man:
	test -z "$$(groff -man -ww -z doc/ccsim.1 2>&1)" || { groff -man -ww -z doc/ccsim.1; exit 1; }

# Each patch of bench/without/ still applies, so that every build without a fast path can be made
# again.
check-bench-patches:
	for p in bench/without/*.diff; do git apply --check $$p || exit 1; done

bench: all
	$(BUILD)/ccsim_bench $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-m32 build-clang build-fuzz
