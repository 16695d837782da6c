#pragma once
// Links a client dataset to its detail dataset: the data source's data set
// is the detail. It holds nothing of its own.
class TJsonClientDataSet;

class TJsonDataSource {
public:
    TJsonDataSource() = default;
    explicit TJsonDataSource(TJsonClientDataSet* dataSet) : DataSet_(dataSet) {}

    // Not owned.
    TJsonClientDataSet* DataSet() const { return DataSet_; }
    void SetDataSet(TJsonClientDataSet* v) { DataSet_ = v; }

private:
    TJsonClientDataSet* DataSet_ = nullptr;
};
