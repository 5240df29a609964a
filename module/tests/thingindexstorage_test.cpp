// The pool of thing-index proxies: reuse last in first out, per type, and clean destruction.
#include "core/thingindexstorage.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using kavoro3d::ThingIndex;
using kavoro3d::ThingIndexClaim;
using kavoro3d::ThingIndexStorage;

// Counts the proxies alive, and which prototype made each.
struct Census {
    int alive = 0;
};

// create() passes the maker number on, so each proxy still shows which prototype it came from.
class Proxy : public ThingIndex {
public:
    Proxy(Census& census, kavoro::TType type, int maker) : census_(census), type_(type), maker_(maker) {
        ++census_.alive;
    }
    ~Proxy() override { --census_.alive; }
    kavoro::TType getType() const override { return type_; }
    ThingIndex* create() const override { return new Proxy(census_, type_, maker_); }
    int maker() const { return maker_; }

private:
    // Destructors write to the census, so it must outlive the proxies. The tests declare it before
    // the storage for that reason.
    Census& census_;
    kavoro::TType type_;
    int maker_;
};

int makerOf(ThingIndex* index) { return static_cast<Proxy*>(index)->maker(); }

TEST(ThingIndexStorageTest, ReusesRestoredProxiesLastInFirstOutPerType) {
    Census census;
    ThingIndexStorage storage;
    // Constructing a storage makes it the current instance; no separate registration is needed.
    EXPECT_EQ(ThingIndexStorage::instance(), &storage);
    storage.addType(new Proxy(census, 1, 10));
    storage.addType(new Proxy(census, 2, 20));
    ThingIndex* a = storage.claim(1);
    ThingIndex* b = storage.claim(1);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getType(), 1u);
    // Two prototypes and two claimed proxies: claims are served by new proxies and not by the
    // prototypes themselves.
    EXPECT_EQ(census.alive, 4);
    storage.restore(a);
    storage.restore(b);
    EXPECT_EQ(storage.claim(1), b);
    EXPECT_EQ(storage.claim(1), a);
    // A restored proxy of type 1 never serves type 2.
    storage.restore(a);
    ThingIndex* c = storage.claim(2);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->getType(), 2u);
    // Claimed proxies are handed back at the end so that the storage deletes them with its pool.
    storage.restore(c);
    storage.restore(b);
    // Two prototypes plus a, b and c; the claims after a restore made nothing new.
    EXPECT_EQ(census.alive, 5);
}

TEST(ThingIndexStorageTest, LaterPrototypeMakesTheClaims) {
    Census census;
    ThingIndexStorage storage;
    // The storage does not delete a prototype that a later one of the same type replaces, hence
    // the owning pointer here.
    auto first = std::make_unique<Proxy>(census, 7, 1); // replaced, so still ours
    storage.addType(first.get());
    storage.addType(new Proxy(census, 7, 2));
    ThingIndex* claimed = storage.claim(7);
    EXPECT_EQ(makerOf(claimed), 2);
    storage.restore(claimed);
    try {
        storage.claim(8);
        ADD_FAILURE() << "a type without a prototype was claimed";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "No thing index of type 8 is registered.");
    }
    // The mutex was released on the way out: the next claim gets through.
    EXPECT_EQ(storage.claim(7), claimed);
    storage.restore(claimed);
}

TEST(ThingIndexStorageTest, DestructionDeletesPrototypesAndPooledProxies) {
    Census census;
    ThingIndex* kept = nullptr;
    {
        ThingIndexStorage storage;
        storage.addType(new Proxy(census, 3, 0));
        storage.restore(storage.claim(3));
        // This gets the proxy just restored. The next claim finds the pool empty and makes
        // another, so prototype, kept and the pooled one make three.
        kept = storage.claim(3);
        storage.restore(storage.claim(3));
        EXPECT_EQ(census.alive, 3);
    }
    EXPECT_EQ(ThingIndexStorage::instance(), nullptr);
    EXPECT_EQ(census.alive, 1); // the claimed proxy is the claimer's
    delete kept;
}

TEST(ThingIndexStorageTest, ScopedClaimGivesTheProxyBackWhenTheTestThrows) {
    Census census;
    ThingIndexStorage storage;
    storage.addType(new Proxy(census, 5, 0));
    ThingIndex* used = nullptr;
    EXPECT_THROW(
        {
            ThingIndexClaim claim(storage, 5);
            used = claim.get();
            throw kavoro::Exception("test failed");
        },
        kavoro::Exception);
    // Getting the same address back shows that the proxy had returned to the pool; otherwise the
    // claim would have made a new one while the old one was still alive.
    EXPECT_EQ(storage.claim(5), used);
    storage.restore(used);
}

} // namespace
